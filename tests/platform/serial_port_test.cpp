/*
 * Drives the serial port layer over pseudo-terminals, with a simulated radio at the other end,
 * from port names and devices through open, line setup and transfer to close. Tests open a port by
 * path, act on it, and read the line settings from the radio's side of the terminal, so they see
 * what the device holds and not what the port remembers. Waits and sends report through special
 * result codes, and the tests keep a timeout, an abort, a lost line and an unplugged device apart.
 * A port has to be closed even after the signal path has released it or its device has vanished.
 * The console's keyboard and the port variables in the environment are shared by the process, so
 * tests that change them put them back.
 */
#include "platform/serial_port.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "link/radio_on_pty.h"
#include "platform/console.h"
#include "platform/scripted_backend.h"
#include "platform/serial_port_state.h"
#include "support/scratch_dir.h"

namespace {

struct device_case {
    int port;
    const char* variable;
    const char* set_to;  // null: unset
    const char* expected;
};

TEST(serial_port, PortNumbersMapToDevicesOrTheirVariables) {
    const device_case cases[] = {
        {0, "QOR_COM1", nullptr, "/dev/ttyS0"},      {1, "QOR_COM2", nullptr, "/dev/ttyS1"},
        {2, "QOR_COM3", nullptr, "/dev/ttyUSB0"},    {3, "QOR_COM4", nullptr, "/dev/ttyUSB1"},
        {0, "QOR_COM1", "/tmp/radio", "/tmp/radio"}, {3, "QOR_COM4", "", "/dev/ttyUSB1"},
    };
    for (const auto& c : cases) {
        // Null and the empty string are separate cases: null removes the variable, while "" leaves
        // it set but empty, and both must lead to the default device.
        if (c.set_to)
            setenv(c.variable, c.set_to, 1);
        else
            unsetenv(c.variable);
        EXPECT_STREQ(serial_device_path(c.port), c.expected) << c.variable;
        // Removed after each row, so that later rows and tests see the default again.
        unsetenv(c.variable);
    }
    // Port numbers run from 0 to 3, so these two lie just outside either end.
    EXPECT_EQ(serial_device_path(4), nullptr);
    EXPECT_EQ(serial_device_path(-1), nullptr);
}

TEST(serial_port, AnyFailureToOpenIsNotAvailable) {
    // The process number in the name keeps two runs at the same time out of each other's
    // directory.
    auto dir = std::filesystem::temp_directory_path() / ("qor_serial_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::string plain = (dir / "plain_file").string();
    close(open(plain.c_str(), O_CREAT | O_WRONLY, 0600));
    // The two paths fail at different stages: the first cannot be opened at all, the second is an
    // ordinary file that opens but has no line settings. Both must end in a null port and a
    // nonzero error.
    const char* paths[] = {"/nonexistent/ttyQOR", plain.c_str()};
    for (const char* path : paths) {
        serial_open_info info;
        EXPECT_EQ(serial_open_path(path, 300, 300, 0, &info), nullptr) << path;
        EXPECT_NE(info.error, 0) << path;
    }
    std::filesystem::remove_all(dir);
}

TEST(serial_port, PortIsExclusiveAndFreeAgainAfterClose) {
    radio_on_pty radio;
    const char* path = radio.path().c_str();
    serial_port* first = serial_open_path(path, 300, 300, 0, nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(serial_open_path(path, 300, 300, 0, nullptr), nullptr);
    serial_close(first);
    // The third open shows that the refusal before it came from the port being held, and that
    // close gives up the whole claim.
    serial_port* again = serial_open_path(path, 300, 300, 0, nullptr);
    EXPECT_NE(again, nullptr);
    serial_close(again);
}

TEST(serial_port, RawWhileOpenAndLineSettingsPutBackAtClose) {
    radio_on_pty radio;
    termios before{};
    tcgetattr(radio.slave_fd(), &before);
    before.c_lflag |= ICANON | ECHO;
    before.c_cflag = (before.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | CS7 | PARENB;
    cfsetispeed(&before, B9600);
    cfsetospeed(&before, B9600);
    tcsetattr(radio.slave_fd(), TCSANOW, &before);
    // Read back because a pseudo-terminal does not keep the seven data bits and parity just asked
    // for; comparing with the request would fail at the end. The speed does stick, so the path
    // from 9600 to 1200 and back to 9600 is what shows the control flags being restored.
    tcgetattr(radio.slave_fd(), &before);

    serial_port* port = serial_open_path(radio.path().c_str(), 300, 300, 0, nullptr);
    ASSERT_NE(port, nullptr);
    ASSERT_EQ(serial_set_line(port, 1200, parity_none, 8, 1), 0);
    termios open_line{};
    tcgetattr(radio.slave_fd(), &open_line);
    EXPECT_EQ(cfgetospeed(&open_line), B1200);
    EXPECT_EQ(open_line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_FALSE(open_line.c_cflag & (PARENB | CSTOPB | CRTSCTS));
    // CLOCAL makes the line ignore the modem status lines, so a cable that does not wire carrier
    // detect still works.
    EXPECT_TRUE(open_line.c_cflag & CLOCAL);
    EXPECT_FALSE(open_line.c_lflag & (ICANON | ECHO));
    // With software flow control on, the bytes 0x11 and 0x13 would be taken as start and stop
    // signals and not reach the reader as data.
    EXPECT_FALSE(open_line.c_iflag & (IXON | IXOFF));
    serial_close(port);

    termios after{};
    tcgetattr(radio.slave_fd(), &after);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(cfgetospeed(&after), B9600);
}

// A program killed with the port open: the kernel's last close drops the
// modem lines (HUPCL), and the signal path puts the line settings back.
TEST(serial_port, SignalPathPutsTheLineBack) {
    radio_on_pty radio;
    termios before{};
    tcgetattr(radio.slave_fd(), &before);
    before.c_lflag |= ICANON | ECHO;
    tcsetattr(radio.slave_fd(), TCSANOW, &before);
    // The settings are read after being changed, so that the comparison below is with what the
    // terminal accepted.
    tcgetattr(radio.slave_fd(), &before);
    serial_port* port = serial_open_path(radio.path().c_str(), 300, 300, 0, nullptr);
    ASSERT_NE(port, nullptr);
    serial_set_line(port, 1200, parity_none, 8, 1);
    termios open_line{};
    tcgetattr(radio.slave_fd(), &open_line);
    EXPECT_TRUE(open_line.c_cflag & HUPCL);

    serial_release_on_signal();
    termios after{};
    tcgetattr(radio.slave_fd(), &after);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    serial_release_on_signal();  // nothing open any more: nothing to do
    // The signal path restores the line but leaves the port object in place, so it still has to be
    // closed.
    serial_close(port);
}

TEST(serial_port, CharactersBothWaysTimeOutAndAbortBeforeTheQueue) {
    radio_on_pty radio;
    serial_port* port = serial_open_path(radio.path().c_str(), 300, 300, 0, nullptr);
    ASSERT_NE(port, nullptr);
    serial_set_line(port, 1200, parity_none, 8, 1);
    // Wake, then the read command: the radio answers with 2048 records.
    EXPECT_EQ(serial_send_char(port, '\r'), 0);
    EXPECT_EQ(serial_send_buffer(port, "CCCC00\r", 7), 7);
    while (serial_tx_empty(port) == 0) serial_tx_wait(port);
    // The loop above ends on any nonzero answer, a lost device included, so this check is what
    // confirms that everything was sent.
    EXPECT_EQ(serial_tx_empty(port), 1);

    std::string first;
    // One record is seven characters, six hex digits and a carriage return, so this takes exactly
    // the first and leaves the rest queued for the abort check.
    for (int i = 0; i < 7; ++i)
        first.push_back(static_cast<char>(serial_wait_for_char(port, 20, {})));
    EXPECT_EQ(first, "0000FF\r");
    // Data is waiting, yet the abort test wins.
    int abort_calls = 0;
    auto always_abort = [&abort_calls] {
        ++abort_calls;
        return true;
    };
    EXPECT_EQ(serial_wait_for_char(port, 20, always_abort), serial_aborted);
    // One call means the test was asked before the queue was looked at and its answer ended the
    // wait at once.
    EXPECT_EQ(abort_calls, 1);
    // Starts at 7 for the record already read, so the total comes to 2048 * 7 = 14336. The aborted
    // wait must not have consumed a character, or the count would be one short.
    int c, taken = 7;
    while ((c = serial_wait_for_char(port, 2, {})) != serial_timed_out) {
        // The loop stops just for a timeout, so these bounds catch the other result codes, which
        // would otherwise be counted as data.
        ASSERT_GE(c, 0);
        ASSERT_LE(c, 255);
        ++taken;
    }
    EXPECT_EQ(taken, 2048 * 7);
    EXPECT_EQ(serial_take_char(port), serial_nothing_waiting);
    serial_close(port);
}

TEST(serial_port, VanishedDeviceEndsEveryOperationAsUnplugged) {
    radio_on_pty::options o;
    o.vanish_after_received = 1;
    radio_on_pty radio(o);
    serial_port* port = serial_open_path(radio.path().c_str(), 300, 300, 0, nullptr);
    ASSERT_NE(port, nullptr);
    serial_send_char(port, 'x');
    // The radio's side closes after the first character: a hang-up.
    int c = serial_wait_for_char(port, 40, {});
    // The wait has to end with the loss and not run into its timeout, since a caller may retry
    // after a timeout but not after an unplugged device.
    EXPECT_EQ(c, serial_unplugged);
    // The loss is remembered: later calls report it too. Sending is the exception in form, giving
    // a plain -1 and not the unplugged code.
    EXPECT_EQ(serial_take_char(port), serial_unplugged);
    EXPECT_EQ(serial_tx_empty(port), serial_unplugged);
    EXPECT_EQ(serial_send_char(port, 'y'), -1);
    serial_close(port);
}

TEST(serial_port, ErrorsOfADeviceGoneAreToldFromOthers) {
    struct error_case {
        int err;
        bool gone;
    };
    // The first three errors speak of the device itself. The others come from a bad descriptor,
    // argument or permission, and say nothing about whether the device is still there.
    const error_case cases[] = {
        {EIO, true},     {ENXIO, true},  {ENODEV, true}, {EBADF, false},
        {EINVAL, false}, {EPERM, false}, {EFAULT, false},
    };
    for (const error_case& c : cases)
        EXPECT_EQ(serial_error_means_gone(c.err), c.gone) << std::strerror(c.err);
}

// A line lost by an error that is no sign of the device going is still
// the device gone when its node went away or now names another device.
TEST(serial_port, LossWithTheDeviceNodeGoneIsUnplugged) {
    radio_on_pty radio;
    scratch_dir dir;
    // The link plays the part of a device node, which the rows can remove or point elsewhere while
    // the radio stays as it is.
    const std::string link = dir / "ttyUSB0";
    ASSERT_EQ(symlink(radio.path().c_str(), link.c_str()), 0);
    struct stat st {};
    // stat follows the link, so st_rdev is the number of the radio's own terminal, the identity a
    // later look at the path is compared with.
    ASSERT_EQ(stat(link.c_str(), &st), 0);
    struct loss_case {
        const char* name;
        const char* node;  // what the link then leads to; null: removed
        int err;
        int result;
    };
    // EBADF alone is a lost line, so with that error the node decides: gone, or carrying another
    // device number as /dev/null does, it means unplugged. EIO and 0, which stands for a hang-up,
    // mean unplugged even with the node in place.
    const loss_case cases[] = {
        {"the node stays, an error of the line", "", EBADF, serial_line_lost},
        {"the node stays, a hang-up", "", 0, serial_unplugged},
        {"the node stays, EIO", "", EIO, serial_unplugged},
        {"the node removed", nullptr, EBADF, serial_unplugged},
        {"the node names another device", "/dev/null", EBADF, serial_unplugged},
    };
    for (const loss_case& c : cases) {
        unlink(link.c_str());
        if (c.node) {
            // An empty node string points the link back at the radio; any other string is the new
            // target.
            ASSERT_EQ(symlink(*c.node ? c.node : radio.path().c_str(), link.c_str()), 0);
        }
        // This port is built by hand and never opened; its path and device number are filled in
        // because the check of the node needs both.
        serial_port p(1, 1);
        p.path = link;
        p.rdev = st.st_rdev;
        serial_mark_lost(&p, c.err);
        EXPECT_TRUE(p.lost) << c.name;
        EXPECT_EQ(serial_lost_result(&p), c.result) << c.name;
    }
}

TEST(serial_port, ByPathNameIsTheLinkToTheSameDevice) {
    radio_on_pty radio;
    radio_on_pty other;
    scratch_dir dir;
    const std::string place = dir / "pci-0000:00:14.0-usb-0:2:1.0-port0";
    ASSERT_EQ(symlink(radio.path().c_str(), place.c_str()), 0);
    // The links to a second radio and to /dev/null make the match depend on the device: taking the
    // first entry found would fail, whichever order the directory is read in.
    ASSERT_EQ(symlink(other.path().c_str(), (dir / "pci-0000:00:14.0-usb-0:3:1.0-port0").c_str()),
              0);
    ASSERT_EQ(symlink("/dev/null", (dir / "null").c_str()), 0);
    // The dangling link sits in the searched directory too, so the searches above must pass over
    // an entry that leads nowhere without giving up.
    ASSERT_EQ(symlink("/nowhere", (dir / "dangling").c_str()), 0);
    EXPECT_EQ(serial_by_path_name(radio.path().c_str(), dir.path().c_str()), place);
    // Through a link to the device, as a by-id name is.
    EXPECT_EQ(serial_by_path_name(place.c_str(), dir.path().c_str()), place);
    scratch_dir empty;
    EXPECT_EQ(serial_by_path_name(radio.path().c_str(), empty.path().c_str()), "");
    EXPECT_EQ(serial_by_path_name(radio.path().c_str(), (dir / "missing").c_str()), "");
    EXPECT_EQ(serial_by_path_name((dir / "dangling").c_str(), dir.path().c_str()), "");
}

struct name_case {
    const char* name;
    int number;
    const char* device;  // null: no device
};

TEST(serial_port, PortNamesAndPathsResolveToDevices) {
    // A value unlike the default shows that a COM name resolves through the same variables as a
    // port number does.
    setenv("QOR_COM3", "/dev/serial/by-id/usb-adapter", 1);
    // COM1 to COM4 in any letter case give 0 to 3, and the whole name must match, so COM12 is not
    // COM1 with something after it. A name with a slash is taken as a path and returned unchanged
    // without a port number, which is why ./com1 is a file and ttyUSB0 alone is refused.
    const name_case cases[] = {
        {"COM1", 0, "/dev/ttyS0"},
        {"com2", 1, "/dev/ttyS1"},
        {"COM3", 2, "/dev/serial/by-id/usb-adapter"},
        {"Com4", 3, "/dev/ttyUSB1"},
        {"COM5", -1, nullptr},
        {"COM0", -1, nullptr},
        {"COM", -1, nullptr},
        {"COM12", -1, nullptr},
        {"ttyUSB0", -1, nullptr},
        {"/dev/ttyUSB7", -1, "/dev/ttyUSB7"},
        {"./com1", -1, "./com1"},
        {"", -1, nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(serial_port_number(c.name), c.number) << c.name;
        if (c.device)
            EXPECT_STREQ(serial_resolve_port(c.name), c.device) << c.name;
        else
            EXPECT_EQ(serial_resolve_port(c.name), nullptr) << c.name;
    }
    EXPECT_EQ(serial_port_number(nullptr), -1);
    EXPECT_EQ(serial_resolve_port(nullptr), nullptr);
    unsetenv("QOR_COM3");
}

// The open clears the frame bits the device had, so a port left at two
// stop bits or seven data bits by another program is 8N1 at once.
TEST(serial_port, OpenClearsStopBitsAndCharacterSize) {
    radio_on_pty radio;
    termios before{};
    tcgetattr(radio.slave_fd(), &before);
    before.c_cflag |= CSTOPB;
    tcsetattr(radio.slave_fd(), TCSANOW, &before);
    tcgetattr(radio.slave_fd(), &before);
    // Makes sure the terminal really took two stop bits; if it had ignored them, the check after
    // the open would pass without proving anything.
    ASSERT_TRUE(before.c_cflag & CSTOPB);
    serial_port* port = serial_open_path(radio.path().c_str(), 300, 300, 0, nullptr);
    ASSERT_NE(port, nullptr);
    termios open_line{};
    tcgetattr(radio.slave_fd(), &open_line);
    EXPECT_FALSE(open_line.c_cflag & CSTOPB);
    EXPECT_EQ(open_line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    // No line settings have been asked for yet, so 1200 baud is the speed the open itself chooses.
    EXPECT_EQ(cfgetospeed(&open_line), B1200);
    serial_close(port);
    termios after{};
    tcgetattr(radio.slave_fd(), &after);
    EXPECT_TRUE(after.c_cflag & CSTOPB);
}

struct line_case {
    long baud;
    int parity, bits, stop;
    int result;
};

// A pseudo-terminal keeps eight data bits and no parity whatever it is
// asked: the settings read back show the refusal.
TEST(serial_port, LineSettingsAreReadBackAndARefusalReported) {
    radio_on_pty radio;
    serial_port* port = serial_open_path(radio.path().c_str(), 300, 300, 0, nullptr);
    ASSERT_NE(port, nullptr);
    // The rows share one port, so their order matters. The second leaves it at 9600 baud with two
    // stop bits, and the last must bring it back to 1200 with one after a run of refusals, which
    // the checks below read from the terminal. 1234 is not among the standard termios speeds, and
    // parity 3 and three stop bits are refused as well.
    const line_case cases[] = {
        {1200, parity_none, 8, 1, 0},  {9600, parity_none, 8, 2, 0},  {1200, parity_even, 7, 1, -1},
        {1200, parity_none, 5, 1, -1}, {1234, parity_none, 8, 1, -1}, {1200, 3, 8, 1, -1},
        {1200, parity_none, 8, 3, -1}, {1200, parity_none, 8, 1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(serial_set_line(port, c.baud, c.parity, c.bits, c.stop), c.result)
            << c.baud << " " << c.parity << " " << c.bits << " " << c.stop;
    termios line{};
    tcgetattr(radio.slave_fd(), &line);
    EXPECT_EQ(cfgetospeed(&line), B1200);
    EXPECT_FALSE(line.c_cflag & CSTOPB);
    serial_close(port);
}

// A keyboard with a key waiting that nobody reads.
class waiting_keyboard : public scripted_backend {
  public:
    // The byte is never read, so the pipe stays readable and a poll on it returns at once each
    // time. Failures abort because a fatal GoogleTest assertion cannot be used in a constructor.
    waiting_keyboard() {
        if (pipe(fds_) != 0) std::abort();
        if (write(fds_[1], "x", 1) != 1) std::abort();
    }
    ~waiting_keyboard() override {
        close(fds_[0]);
        close(fds_[1]);
    }
    int input_fd() override { return fds_[0]; }
    int write_end() const { return fds_[1]; }

  private:
    int fds_[2];
};

// A Ctrl-C pipe a port may watch: signal() makes it readable.
class cancel_pipe {
  public:
    cancel_pipe() {
        if (pipe(fds_) != 0) std::abort();
    }
    ~cancel_pipe() {
        close(fds_[0]);
        close(fds_[1]);
    }
    int read_end() const { return fds_[0]; }
    // The byte stays in the pipe until somebody reads it, so one call keeps waking the port and
    // does not wake it just once.
    void signal() const {
        if (write(fds_[1], "c", 1) != 1) std::abort();
    }

  private:
    int fds_[2];
};

// How often a two-tick wait for a character that never comes looks again.
int looks_during_a_wait(serial_port* port) {
    int looks = 0;
    // The abort test doubles as a counter: the comma expression adds one and then gives false, so
    // the wait runs its full two ticks. The count therefore tells a wait that sleeps, with a few
    // looks, from one that is woken over and over.
    EXPECT_EQ(serial_wait_for_char(port, 2, [&] { return ++looks, false; }), serial_timed_out);
    return looks;
}

// The command line's ports sleep through their waits whatever the keyboard
// holds; the full-screen program's wake for it, and an extra descriptor
// (a Ctrl-C pipe) wakes any port, in a wait for a character and in a rest.
TEST(serial_port, WaitsWatchTheKeyboardOnlyWhenAsked) {
    radio_on_pty radio;
    waiting_keyboard keyboard;
    // Set before the first port opens, so that the low count for the quiet port is measured with a
    // key already waiting.
    console::set_backend(&keyboard);
    serial_port* quiet = serial_open_path(radio.path().c_str(), 300, 300, 0, nullptr);
    ASSERT_NE(quiet, nullptr);
    EXPECT_LE(looks_during_a_wait(quiet), 3);
    serial_close(quiet);

    serial_port* watching =
        serial_open_path(radio.path().c_str(), 300, 300, serial_watch_keyboard, nullptr);
    ASSERT_NE(watching, nullptr);
    EXPECT_GT(looks_during_a_wait(watching), 20);  // the waiting key wakes every wait
    // So does it a read's rest for the records on their way: a day's rest
    // returns at once here, where one that watched nothing would hang.
    constexpr long day_us = 24L * 3600 * 1000000;
    serial_rest(watching, day_us);
    serial_close(watching);
    // The backend is a local object, so the console has to let go of it before the test ends and
    // destroys it.
    console::set_backend(nullptr);

    cancel_pipe cancel;
    serial_port* port = serial_open_path(radio.path().c_str(), 300, 300, 0, nullptr);
    ASSERT_NE(port, nullptr);
    serial_watch_fd(port, cancel.read_end());
    // A watched descriptor with nothing to read must not disturb the sleep; the same port is
    // measured again after the signal, so the pipe's byte is the one difference.
    EXPECT_LE(looks_during_a_wait(port), 3);
    cancel.signal();
    EXPECT_GT(looks_during_a_wait(port), 20);
    serial_rest(port, day_us);
    serial_close(port);
}

// Three ports open together, each talking to its own radio.
TEST(serial_port, SeveralPortsOpenAtOnce) {
    radio_on_pty a, b, c;
    radio_on_pty* radios[] = {&a, &b, &c};
    std::vector<serial_port*> ports;
    for (radio_on_pty* r : radios) {
        ports.push_back(serial_open_path(r->path().c_str(), 300, 300, 0, nullptr));
        ASSERT_NE(ports.back(), nullptr);
    }
    // Gives each port its own text of seven characters, for instance "000242\r" for port 2, so
    // that data reaching the wrong radio would be seen.
    auto record = [](unsigned i) {
        char text[16];
        std::snprintf(text, sizeof text, "%04X%02X\r", i, 0x40u + i);
        return std::string(text);
    };
    // All three sends are started before any is waited for, so the ports have output under way at
    // the same time.
    for (unsigned i = 0; i < ports.size(); ++i)
        EXPECT_EQ(serial_send_buffer(ports[i], record(i).c_str(), 7), 7);
    for (unsigned i = 0; i < ports.size(); ++i) {
        while (serial_tx_empty(ports[i]) == 0) serial_tx_wait(ports[i]);
        EXPECT_EQ(radios[i]->received_when_quiet(), record(i)) << i;
    }
    for (serial_port* p : ports) serial_close(p);
}

}  // namespace
