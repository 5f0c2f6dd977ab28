/*
 * Exercises the lock files that guard serial ports: how they are named, who their bytes say owns
 * them, and when an open takes, refuses or removes one. Tests open a pseudo-terminal by its path
 * and then look at three things together: the port returned, the details in the open info, and the
 * bytes of the lock file on disk. A global test environment points the lock code at a scratch
 * directory before the first test, and tests that need another directory put a guard over that
 * setting. The holder query has three kinds of answer: a process number, 0 when no live process
 * holds the port, and -1 when a lock file names nobody.
 */
#include "platform/serial_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "link/radio_on_pty.h"
#include "platform/serial_port.h"
#include "support/child_process.h"
#include "support/lock_dir_guard.h"
#include "support/scratch_dir.h"

namespace {

// Every test of the binary keeps its lock files in a temporary directory
// of its own, never in /var/lock.
class lock_dir_environment : public ::testing::Environment {
  public:
    // The directory has to exist before its path is handed over, and it lives until TearDown, so
    // one directory serves the whole run.
    void SetUp() override {
        dir_ = std::make_unique<scratch_dir>();
        serial_lock_set_dir(dir_->path().c_str());
    }
    void TearDown() override {
        // The setting is dropped before the directory is deleted, so the lock code is not left
        // pointing at a path that has gone.
        serial_lock_set_dir(nullptr);
        dir_.reset();
    }

  private:
    std::unique_ptr<scratch_dir> dir_;
};
// The variable exists so that the registration runs during static initialization, before main
// starts the tests. GoogleTest takes ownership of the environment and deletes it, so nothing here
// may.
[[maybe_unused]] auto* const lock_dir =
    ::testing::AddGlobalTestEnvironment(new lock_dir_environment);

// Right-aligns the number in ten columns and ends it with a newline: 1234 becomes six spaces, the
// four digits and the newline, eleven bytes in all.
std::string lock_text(int pid) {
    char text[16];
    std::snprintf(text, sizeof text, "%10d\n", pid);
    return text;
}

// Bytes as a message shows them, control characters escaped.
std::string shown(const std::string& bytes) {
    std::string out = "\"";
    // The loop variable is unsigned so that bytes from 0x80 up count as unprintable and give two
    // hex digits; a signed char would widen to a negative number and print eight.
    for (unsigned char c : bytes) {
        char hex[8];
        if (c < 0x20 || c >= 0x7F) {
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

bool exists(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}

// Gives an empty string for a missing file as well as for an empty one, so a test that must tell
// them apart asks exists() too. At most 64 bytes are read, more than any lock these tests write.
std::string read_all(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return {};
    char buf[64];
    std::size_t n = std::fread(buf, 1, sizeof buf, f);
    std::fclose(f);
    return std::string(buf, n);
}

void write_all(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // A fatal assertion returns from this helper alone, so the calling test runs on, though it is
    // still marked as failed.
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// Global because the notice callback is a plain function with no context argument. It keeps its
// contents between tests, so a test clears it before counting.
std::vector<std::string> notices;
void record_notice(const char* text) {
    notices.emplace_back(text);
}

TEST(serial_lock, LockFilesAreNamedAfterTheDeviceBehindItsLinks) {
    radio_on_pty radio;
    scratch_dir dir;
    const std::string link = dir / "com1";
    ASSERT_EQ(symlink(radio.path().c_str(), link.c_str()), 0);
    // Takes the part after "/dev/pts/", so for /dev/pts/7 the expected file is LCK..pts_7: the
    // slash below /dev turns into an underscore. The link com1 must give the same name, or two
    // programs using different names for one device would not see each other's lock.
    const std::string pts = radio.path().substr(std::string("/dev/pts/").size());
    const std::string expected = serial_lock_dir() + "/LCK..pts_" + pts;
    EXPECT_EQ(serial_lock_path(radio.path().c_str()), expected);
    EXPECT_EQ(serial_lock_path(link.c_str()), expected);
    EXPECT_EQ(serial_lock_path("/nonexistent/ttyQOR"), "");
    // Outside /dev the leading directories are left out of the name, and the path need not be a
    // device; it does have to exist, as the empty result above shows.
    dir.write("plain", std::string("x"));
    EXPECT_EQ(serial_lock_path((dir / "plain").c_str()), serial_lock_dir() + "/LCK..plain");
}

TEST(serial_lock, OpenTakesTheLockAndCloseRemovesIt) {
    radio_on_pty radio;
    const std::string lock = serial_lock_path(radio.path().c_str());
    serial_open_info info;
    serial_port* port = serial_open_path(radio.path().c_str(), 300, 300, 0, &info);
    ASSERT_NE(port, nullptr);
    EXPECT_FALSE(info.lock_unwritable);
    EXPECT_EQ(read_all(lock), lock_text(getpid()));
    EXPECT_EQ(serial_lock_holder(radio.path().c_str()), getpid());
    // The same device twice in one process: refused, this process named.
    EXPECT_EQ(serial_open_path(radio.path().c_str(), 300, 300, 0, &info), nullptr);
    EXPECT_EQ(info.error, EBUSY);
    EXPECT_EQ(info.lock_holder, getpid());
    EXPECT_EQ(serial_open_failure(radio.path().c_str(), info),
              radio.path() + " is open already in this program");
    EXPECT_EQ(read_all(lock), lock_text(getpid()));  // the refusal took nothing away
    serial_close(port);
    EXPECT_FALSE(exists(lock));
    EXPECT_EQ(serial_lock_holder(radio.path().c_str()), 0);
}

TEST(serial_lock, LiveLockOfAnotherProcessRefusesThePortNamingIt) {
    radio_on_pty radio;
    child_process holder(true);
    const std::string lock = serial_lock_path(radio.path().c_str());
    write_all(lock, lock_text(holder.pid));
    // The settings are taken before the attempt so that the comparison at the end can show the
    // refusal came before any change to the line.
    termios before{};
    tcgetattr(radio.slave_fd(), &before);

    serial_open_info info;
    EXPECT_EQ(serial_open_path(radio.path().c_str(), 300, 300, 0, &info), nullptr);
    EXPECT_EQ(info.error, EBUSY);
    EXPECT_EQ(info.lock_holder, holder.pid);
    EXPECT_EQ(serial_open_failure(radio.path().c_str(), info),
              radio.path() + " is in use by process " + std::to_string(holder.pid) +
                  " (lock file " + lock + ")");
    EXPECT_EQ(serial_lock_holder(radio.path().c_str()), holder.pid);
    EXPECT_EQ(read_all(lock), lock_text(holder.pid));
    // The device itself was never touched.
    termios after{};
    tcgetattr(radio.slave_fd(), &after);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
}

struct stale_case {
    const char* name;
    bool own_process;  // a leftover naming this process's number
};

TEST(serial_lock, StaleLockIsTakenOver) {
    const stale_case cases[] = {{"dead process", false}, {"this process's number", true}};
    for (const auto& c : cases) {
        radio_on_pty radio;
        child_process gone(false);
        const int pid = c.own_process ? static_cast<int>(getpid()) : gone.pid;
        const std::string lock = serial_lock_path(radio.path().c_str());
        write_all(lock, lock_text(pid));
        // The dead process's lock counts as no holder even before the open. For this process's own
        // number the test claims just the takeover: the file names a live process, yet no port is
        // open here under it.
        if (!c.own_process) {
            EXPECT_EQ(serial_lock_holder(radio.path().c_str()), 0) << c.name;
        }
        serial_port* port = serial_open_path(radio.path().c_str(), 300, 300, 0, nullptr);
        ASSERT_NE(port, nullptr) << c.name;
        EXPECT_EQ(read_all(lock), lock_text(getpid())) << c.name;
        serial_close(port);
        EXPECT_FALSE(exists(lock)) << c.name;
    }
}

TEST(serial_lock, LockNamingNoProcessIsLeftAndRefusesThePort) {
    // The last entry needs its length spelled out, since a string built from the literal alone
    // would stop at the first zero byte and repeat the empty case. Its four bytes have the size of
    // a binary process number, but zero names no process.
    const std::string contents[] = {"", "port in use\n", "-12\n", "12ab",
                                    std::string("\0\0\0\0", 4)};
    for (const std::string& text : contents) {
        radio_on_pty radio;
        const std::string lock = serial_lock_path(radio.path().c_str());
        write_all(lock, text);
        serial_open_info info;
        EXPECT_EQ(serial_open_path(radio.path().c_str(), 300, 300, 0, &info), nullptr) << text;
        EXPECT_EQ(info.error, EBUSY) << text;
        // -1 tells a lock that cannot be read as a process from a stale one: a stale lock is taken
        // over, while this one stays and the message asks the user to remove it.
        EXPECT_EQ(info.lock_holder, -1) << text;
        EXPECT_EQ(serial_open_failure(radio.path().c_str(), info),
                  radio.path() + " is locked by " + lock +
                      ", which names no process; if no program is using the port, remove that "
                      "file by hand")
            << text;
        EXPECT_EQ(serial_lock_holder(radio.path().c_str()), -1) << text;
        EXPECT_EQ(read_all(lock), text);
        unlink(lock.c_str());  // the next pseudo-terminal may get the same number
    }
}

// Every way a lock file's bytes are written, and bytes that name nobody.
struct owner_case {
    std::string bytes;
    int owner;
};

// Copies the number's four bytes in the machine's own byte order, with no newline or other mark to
// tell the form from text.
std::string binary_pid(std::int32_t pid) {
    return std::string(reinterpret_cast<const char*>(&pid), sizeof pid);
}

TEST(serial_lock, BytesOfALockFileSayWhoOwnsIt) {
    // Text has to be tried before the binary form. On a little-endian machine "110\n" read as a
    // number is 0x0A303131, or 170930481, which is above the limit of 4194304 and would make a
    // valid owner look like nobody. The limit applies to the binary form alone, as 99999999 in
    // text is accepted. The row of twenty nines is too large even for 64 bits, so it must be
    // refused and not wrap round to some other number.
    const owner_case cases[] = {
        {"      1234\n", 1234},  // the ten-character form
        {"110\n", 110},          // four bytes, yet text: a three-digit number and a newline
        {"1234", 1234},          // four digits, no newline
        {"42", 42},
        {"0000000110\n", 110},
        {"  77 \r\n", 77},
        {"4194303\n", 4194303},
        {"99999999\n", 99999999},  // text names a number, gone or not, whatever it is
        {binary_pid(110), 110},    // the old binary form
        {binary_pid(4194303), 4194303},
        {binary_pid(4194304), -1},  // no process can have it
        {binary_pid(0), -1},
        {binary_pid(-5), -1},
        {"", -1},
        {"\n", -1},
        {"    ", -1},
        {"0\n", -1},
        {"-12\n", -1},
        {"+12", -1},
        {"12ab", -1},
        {"1 2\n", -1},
        {"12\n3", -1},
        {std::string("12\0\n", 4), -1},
        {"abc\n", -1},
        {"99999999999999999999\n", -1},
        {"\t123\n", -1},
    };
    for (const owner_case& c : cases)
        EXPECT_EQ(serial_lock_owner(c.bytes.data(), c.bytes.size()), c.owner) << shown(c.bytes);
}

// A live process's lock in any of its forms refuses the port and is kept.
TEST(serial_lock, LiveLockInEveryFormIsKept) {
    child_process holder(true);
    const std::string forms[] = {lock_text(holder.pid), std::to_string(holder.pid) + "\n",
                                 std::to_string(holder.pid), binary_pid(holder.pid)};
    // A fresh pseudo-terminal and lock file serve each form, so no row depends on what the one
    // before it left behind.
    for (const std::string& text : forms) {
        radio_on_pty radio;
        const std::string lock = serial_lock_path(radio.path().c_str());
        write_all(lock, text);
        serial_open_info info;
        EXPECT_EQ(serial_open_path(radio.path().c_str(), 300, 300, 0, &info), nullptr);
        EXPECT_EQ(info.lock_holder, holder.pid) << shown(text);
        EXPECT_EQ(read_all(lock), text);
        unlink(lock.c_str());
    }
}

// A live process with a three-digit number writes "%d\n": four bytes, the
// size of the binary form, and still its lock.
TEST(serial_lock, FourByteTextLockOfALiveProcessIsKept) {
    int live = 0;
    // Signal 0 sends nothing and just asks whether the process exists. EPERM also means that it
    // does, but belongs to another user. The range keeps the text at three digits and a newline,
    // the four bytes this test is about.
    for (int pid = 100; pid <= 999 && live == 0; ++pid)
        if (kill(pid, 0) == 0 || errno == EPERM) live = pid;
    if (live == 0) GTEST_SKIP() << "no live process with a three-digit number here";
    radio_on_pty radio;
    const std::string lock = serial_lock_path(radio.path().c_str());
    const std::string text = std::to_string(live) + "\n";
    write_all(lock, text);
    serial_open_info info;
    EXPECT_EQ(serial_open_path(radio.path().c_str(), 300, 300, 0, &info), nullptr);
    EXPECT_EQ(info.lock_holder, live);
    EXPECT_EQ(serial_lock_holder(radio.path().c_str()), live);
    EXPECT_EQ(read_all(lock), text);
    unlink(lock.c_str());
}

TEST(serial_lock, UnwritableLockDirectoryIsToldOnceAndThePortStillOpens) {
    radio_on_pty radio;
    scratch_dir dir;
    dir.write("file", std::string("x"));
    // A regular file stands where the directory should be, so creating a lock below it fails for
    // root too, which taking away write permission would not achieve.
    lock_dir_guard not_a_directory(dir / "file");
    notices.clear();
    serial_lock_set_notice(record_notice);
    // Two rounds separate the two reports: the flag in the open info is set at each open, while
    // the notice comes once for both.
    for (int i = 0; i < 2; ++i) {
        serial_open_info info;
        serial_port* port = serial_open_path(radio.path().c_str(), 300, 300, 0, &info);
        ASSERT_NE(port, nullptr);
        EXPECT_TRUE(info.lock_unwritable);
        // Still exclusive.
        EXPECT_EQ(serial_open_path(radio.path().c_str(), 300, 300, 0, nullptr), nullptr);
        serial_close(port);
    }
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("cannot write lock files in " + (dir / "file")), std::string::npos);
    serial_lock_set_notice(nullptr);
}

TEST(serial_lock, LockDirectoryFromTheEnvironment) {
    const std::string old_dir = serial_lock_dir();
    {
        // The guard restores the directory in use when its scope ends, which the last check
        // confirms; without it the tests that follow would lock in /var/lock.
        lock_dir_guard kept;
        // Null drops the directory set for the whole run, so that the environment variable, and
        // after it the default, decide.
        serial_lock_set_dir(nullptr);
        unsetenv("QOR_LOCK_DIR");
        EXPECT_EQ(serial_lock_dir(), "/var/lock");
        setenv("QOR_LOCK_DIR", "/tmp/qor-locks", 1);
        EXPECT_EQ(serial_lock_dir(), "/tmp/qor-locks");
        // A variable that is set but empty counts as unset; otherwise lock files would be put
        // under an empty path.
        setenv("QOR_LOCK_DIR", "", 1);
        EXPECT_EQ(serial_lock_dir(), "/var/lock");
        unsetenv("QOR_LOCK_DIR");
    }
    EXPECT_EQ(serial_lock_dir(), old_dir);
}

// A signal while ports are open: each one's line settings back, each lock
// file gone; the closes after it put nothing back twice.
TEST(serial_lock, SignalPathLetsEveryOpenPortGo) {
    radio_on_pty first, second;
    std::vector<termios> before(2);
    radio_on_pty* radios[] = {&first, &second};
    serial_port* ports[2];
    for (int i = 0; i < 2; ++i) {
        tcgetattr(radios[i]->slave_fd(), &before[i]);
        // Canonical mode and echo are switched on because an open port runs without them, so
        // settings that were not put back would show up in c_lflag.
        before[i].c_lflag |= ICANON | ECHO;
        tcsetattr(radios[i]->slave_fd(), TCSANOW, &before[i]);
        // Read again so that the later comparison uses what the terminal really holds, not what it
        // was asked for.
        tcgetattr(radios[i]->slave_fd(), &before[i]);
        ports[i] = serial_open_path(radios[i]->path().c_str(), 300, 300, 0, nullptr);
        ASSERT_NE(ports[i], nullptr);
    }
    // Called directly and once for both ports, with no signal raised, so the test process carries
    // on and can look at the result.
    serial_release_on_signal();
    for (int i = 0; i < 2; ++i) {
        termios after{};
        tcgetattr(radios[i]->slave_fd(), &after);
        EXPECT_EQ(after.c_lflag, before[i].c_lflag) << i;
        EXPECT_FALSE(exists(serial_lock_path(radios[i]->path().c_str()))) << i;
    }
    for (serial_port* p : ports) serial_close(p);
}

}  // namespace
