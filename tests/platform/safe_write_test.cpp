#include "platform/safe_write.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "platform/terminal_backend.h"
#include "support/file_size_limit.h"
#include "support/ordinary_user.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

const std::vector<unsigned char> new_bytes(2048, 0xA5);
const std::vector<unsigned char> old_bytes = {'o', 'l', 'd'};

save_result save(const std::string& path) {
    return replace_file(path.c_str(), new_bytes.data(), new_bytes.size());
}

mode_t mode_of(const std::string& path) {
    struct stat st;
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// Nothing but the named entries is left in the directory: no temporary file.
std::vector<std::string> entries(const scratch_dir& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(replace_file, NewFileGetsTheBytesAndTheUsualPermissions) {
    scratch_dir dir;
    mode_t mask = umask(022);
    EXPECT_EQ(save(dir / "radio.rad"), save_result::saved);
    umask(mask);
    EXPECT_EQ(dir.read("radio.rad"), new_bytes);
    EXPECT_EQ(mode_of(dir / "radio.rad"), 0644u);
    EXPECT_EQ(entries(dir), std::vector<std::string>{"radio.rad"});
}

TEST(replace_file, ReplacedFileKeepsItsPermissions) {
    scratch_dir dir;
    dir.write("radio.rad", old_bytes);
    fs::permissions(dir / "radio.rad", fs::perms(0640));
    EXPECT_EQ(save(dir / "radio.rad"), save_result::saved);
    EXPECT_EQ(dir.read("radio.rad"), new_bytes);
    EXPECT_EQ(mode_of(dir / "radio.rad"), 0640u);
}

TEST(replace_file, LinkStaysALinkAndItsFileIsReplaced) {
    scratch_dir dir;
    fs::create_directory(dir / "store");
    dir.write("store/real.rad", old_bytes);
    fs::create_symlink("store/real.rad", dir / "radio.rad");
    fs::create_symlink("missing.rad", dir / "store/dangling.rad");
    fs::create_symlink(dir / "store/dangling.rad", dir / "chain.rad");

    EXPECT_EQ(save(dir / "radio.rad"), save_result::saved);
    EXPECT_TRUE(fs::is_symlink(dir / "radio.rad"));
    EXPECT_EQ(dir.read("store/real.rad"), new_bytes);

    // A link to a file not yet there makes that file.
    EXPECT_EQ(save(dir / "chain.rad"), save_result::saved);
    EXPECT_TRUE(fs::is_symlink(dir / "chain.rad"));
    EXPECT_EQ(dir.read("store/missing.rad"), new_bytes);
}

TEST(replace_file, NamesThatCannotHoldAFileAreRefused) {
    scratch_dir dir;
    fs::create_directory(dir / "sub");
    dir.write("plain", old_bytes);
    fs::create_symlink("loop", dir / "loop");
    const std::string names[] = {
        "",           dir / "sub", dir / "sub/", dir / "missing/radio.rad", dir / "plain/radio.rad",
        dir / "loop", "/dev/null",
    };
    for (const auto& name : names) EXPECT_EQ(save(name), save_result::cannot_create) << name;
    EXPECT_EQ(dir.read("plain"), old_bytes);
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"loop", "plain", "sub"}));
}

// A write that fails half way (here: the file size limit, which holds for
// every user, root included) leaves the old file exactly as it was.
TEST(replace_file, FailedWriteLeavesTheOldFile) {
    scratch_dir dir;
    dir.write("radio.rad", old_bytes);
    file_size_limit limit(1000);
    ASSERT_TRUE(limit.holds());
    save_result r = save(dir / "radio.rad");
    limit.lift();
    EXPECT_EQ(r, save_result::write_failed);
    EXPECT_EQ(dir.read("radio.rad"), old_bytes);
    EXPECT_EQ(entries(dir), std::vector<std::string>{"radio.rad"});
}

TEST(replace_file, PermissionsAreHonouredForOrdinaryUsers) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not hold for root";
    scratch_dir dir;
    dir.write("locked.rad", old_bytes);
    fs::permissions(dir / "locked.rad", fs::perms(0444));
    EXPECT_EQ(save(dir / "locked.rad"), save_result::cannot_create);
    EXPECT_EQ(dir.read("locked.rad"), old_bytes);

    fs::create_directory(dir / "ro");
    dir.write("ro/radio.rad", old_bytes);
    fs::permissions(dir / "ro", fs::perms(0555));
    EXPECT_EQ(save(dir / "ro/radio.rad"), save_result::cannot_create);
    fs::permissions(dir / "ro", fs::perms(0755));  // so the scratch directory can go
    EXPECT_EQ(dir.read("ro/radio.rad"), old_bytes);
}

// The dump's way: a link under the name gives way to the new file, and the
// file it named is left alone.
TEST(replace_file, LinkItselfIsReplacedWhenAsked) {
    scratch_dir dir;
    dir.write("notes.txt", old_bytes);
    fs::create_symlink("notes.txt", dir / "eeprom.dum");
    fs::create_symlink("missing.txt", dir / "dangling.dum");
    fs::create_symlink("loop.dum", dir / "loop.dum");
    for (const char* name : {"eeprom.dum", "dangling.dum", "loop.dum"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(replace_file((dir / name).c_str(), new_bytes.data(), new_bytes.size(),
                               link_handling::replace_link),
                  save_result::saved);
        EXPECT_FALSE(fs::is_symlink(dir / name));
        EXPECT_EQ(dir.read(name), new_bytes);
    }
    EXPECT_EQ(dir.read("notes.txt"), old_bytes);
    EXPECT_EQ(entries(dir),
              (std::vector<std::string>{"dangling.dum", "eeprom.dum", "loop.dum", "notes.txt"}));

    // A file under the name is replaced as ever; a directory is refused.
    fs::permissions(dir / "notes.txt", fs::perms(0640));
    EXPECT_EQ(replace_file((dir / "notes.txt").c_str(), new_bytes.data(), new_bytes.size(),
                           link_handling::replace_link),
              save_result::saved);
    EXPECT_EQ(mode_of(dir / "notes.txt"), 0640u);
    fs::create_directory(dir / "sub");
    EXPECT_EQ(replace_file((dir / "sub").c_str(), new_bytes.data(), new_bytes.size(),
                           link_handling::replace_link),
              save_result::cannot_create);
}

// A directory that cannot take the temporary file is told apart from a file
// that cannot be written; both leave everything as it was.
TEST(directory_not_writable, TellsTheDirectoryFromTheFile) {
    scratch_dir dir;
    fs::permissions(dir.path(), fs::perms(0755));
    fs::create_directory(dir / "ro");
    fs::create_directory(dir / "rw");
    fs::permissions(dir / "rw", fs::perms(0777));
    dir.write("ro/mine.rad", old_bytes);
    dir.write("ro/locked.rad", old_bytes);
    fs::permissions(dir / "ro/locked.rad", fs::perms(0444));
    if (geteuid() == 0) {
        ASSERT_EQ(chown((dir / "ro/mine.rad").c_str(), ordinary_uid, ordinary_uid), 0);
    }
    fs::permissions(dir / "ro", fs::perms(0555));

    struct row {
        const char* name;
        bool directory_refuses;
        save_result result;
    };
    const row rows[] = {
        {"ro/mine.rad", true, save_result::cannot_create},
        {"ro/new.rad", true, save_result::cannot_create},
        {"ro/locked.rad", false, save_result::cannot_create},  // the file itself is refused
        {"missing/new.rad", false, save_result::cannot_create},
        {"rw/new.rad", false, save_result::saved},
    };
    const bool all_told = as_ordinary_user([&] {
        bool ok = true;
        for (const row& r : rows) {
            const std::string path = dir / r.name;
            ok = ok && directory_not_writable(path.c_str()) == r.directory_refuses &&
                 save(path) == r.result;
        }
        return ok;
    });
    fs::permissions(dir / "ro", fs::perms(0755));
    EXPECT_TRUE(all_told);
    EXPECT_EQ(dir.read("ro/mine.rad"), old_bytes);
    EXPECT_FALSE(fs::exists(dir / "ro/new.rad"));
}

// The child's write goes over the file size limit once the temporary file
// holds 1000 bytes; the signal that brings (SIGXFSZ) sends the child
// SIGTERM, as a kill from outside would, in the middle of the save.
void terminate_now(int) {
    kill(getpid(), SIGTERM);
}

// Runs a save in a child that is killed half way and gives its wait status.
// With the terminal started in the child, the program's own signal path
// runs; without it, the signal's default action alone.
int save_killed_half_way(const std::string& path, bool with_terminal) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return -1;
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    ioctl(master, TIOCSWINSZ, &ws);
    const std::string slave = ptsname(master);
    const pid_t child = fork();
    if (child == 0) {
        if (with_terminal) {
            setenv("TERM", "xterm", 1);
            std::FILE* in = std::fopen(slave.c_str(), "r");
            std::FILE* out = std::fopen(slave.c_str(), "w");
            if (!in || !out || !terminal_backend::start(out, in)) _exit(3);
        }
        rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        rlimit limit;
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 1000;
        setrlimit(RLIMIT_FSIZE, &limit);
        struct sigaction sa {};
        sa.sa_handler = terminate_now;
        sigaction(SIGXFSZ, &sa, nullptr);
        replace_file(path.c_str(), new_bytes.data(), new_bytes.size());
        _exit(4);  // the save came back: the signal never came
    }
    // What the child's terminal shows is read away, so it never waits on it.
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        pollfd p{master, POLLIN, 0};
        char buf[512];
        if (poll(&p, 1, 50) > 0 && read(master, buf, sizeof buf) < 0) usleep(10000);
    }
    close(master);
    return status;
}

TEST(replace_file, KillDuringASaveLeavesNoTemporaryFile) {
    scratch_dir dir;
    dir.write("radio.rad", old_bytes);
    // Without the program's signal path the half-written file stays: the
    // child really is stopped in the middle of the save.
    int status = save_killed_half_way(dir / "radio.rad", false);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    std::vector<std::string> names = entries(dir);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].rfind(".qor_save_", 0), 0u) << names[0];
    fs::remove(dir / names[0]);

    status = save_killed_half_way(dir / "radio.rad", true);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(entries(dir), std::vector<std::string>{"radio.rad"});
    EXPECT_EQ(dir.read("radio.rad"), old_bytes);
}

// Two files replaced together: each prepared file is on disk beside its
// old one, and only a commit puts it in its place; one abandoned, or let
// go, leaves the old file and no temporary file.
TEST(file_replacement, NothingChangesBeforeTheCommit) {
    scratch_dir dir;
    dir.write("plan.csv", old_bytes);
    dir.write("systems.csv", old_bytes);
    {
        file_replacement plan, systems;
        ASSERT_EQ(plan.prepare((dir / "plan.csv").c_str(), new_bytes.data(), new_bytes.size()),
                  save_result::saved);
        ASSERT_EQ(
            systems.prepare((dir / "systems.csv").c_str(), new_bytes.data(), new_bytes.size()),
            save_result::saved);
        EXPECT_EQ(entries(dir).size(), 4u);  // two temporary files beside the old ones
        EXPECT_EQ(dir.read("plan.csv"), old_bytes);
        EXPECT_EQ(plan.commit(), save_result::saved);
        EXPECT_EQ(dir.read("plan.csv"), new_bytes);
        EXPECT_EQ(dir.read("systems.csv"), old_bytes);
    }
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"plan.csv", "systems.csv"}));
    EXPECT_EQ(dir.read("systems.csv"), old_bytes);

    file_replacement r;
    EXPECT_EQ(r.prepare((dir / "sub/x.csv").c_str(), new_bytes.data(), new_bytes.size()),
              save_result::cannot_create);
    EXPECT_EQ(r.commit(), save_result::write_failed);  // nothing prepared
    ASSERT_EQ(r.prepare((dir / "systems.csv").c_str(), new_bytes.data(), new_bytes.size()),
              save_result::saved);
    r.abandon();
    EXPECT_EQ(r.commit(), save_result::write_failed);
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"plan.csv", "systems.csv"}));
    EXPECT_EQ(dir.read("systems.csv"), old_bytes);
}

// The signal path removes every temporary file being written, not only
// the last one made.
TEST(file_replacement, TheSignalPathRemovesEveryTemporaryFile) {
    scratch_dir dir;
    dir.write("plan.csv", old_bytes);
    dir.write("systems.csv", old_bytes);
    file_replacement plan, systems;
    ASSERT_EQ(plan.prepare((dir / "plan.csv").c_str(), new_bytes.data(), new_bytes.size()),
              save_result::saved);
    ASSERT_EQ(systems.prepare((dir / "systems.csv").c_str(), new_bytes.data(), new_bytes.size()),
              save_result::saved);
    safe_write_remove_on_signal();
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"plan.csv", "systems.csv"}));
    EXPECT_EQ(dir.read("plan.csv"), old_bytes);
}

}  // namespace
