#include "platform/terminal_backend.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/serial_port.h"

namespace {

// The terminal backend on a pseudo-terminal the test types into. Curses and
// its signal handlers are process-wide, so every case runs in a child of its
// own (EXPECT_EXIT): the child reports what went wrong on its standard
// error and ends 0 only when everything was as expected.
class pty_terminal {
  public:
    pty_terminal(int cols, int rows, const char* term = "xterm") {
        winsize ws{};
        ws.ws_col = static_cast<unsigned short>(cols);
        ws.ws_row = static_cast<unsigned short>(rows);
        if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) std::abort();
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
        setenv("TERM", term, 1);
        in_ = fdopen(slave_, "r");
        out_ = fdopen(dup(slave_), "w");
    }

    // Starts the backend on the slave side; null with the refusal kept.
    terminal_backend* start() {
        terminal_ = terminal_backend::start(out_, in_, &refusal_);
        drain();
        return terminal_;
    }

    // What the user types; back once the terminal side can read it.
    void type(const std::string& bytes) {
        if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            std::abort();
        pollfd p{slave_, POLLIN, 0};
        poll(&p, 1, 5000);
    }
    // Throws away what curses drew, so its writes never fill the pty.
    void drain() {
        char buf[4096];
        while (read(master_, buf, sizeof buf) > 0) {
        }
    }
    // The terminal window closes: its side of the pty goes away.
    void close_window() {
        close(master_);
        master_ = -1;
    }

    int slave() const { return slave_; }
    const char* refusal() const { return refusal_; }

  private:
    int master_ = -1, slave_ = -1;
    std::FILE* in_ = nullptr;
    std::FILE* out_ = nullptr;
    terminal_backend* terminal_ = nullptr;
    const char* refusal_ = nullptr;
};

[[noreturn]] void child_fails(const std::string& why) {
    std::fprintf(stderr, "%s\n", why.c_str());
    std::exit(1);
}

std::string key_list(const std::vector<int>& keys) {
    std::string s;
    for (int k : keys) s += std::to_string(k) + " ";
    return s;
}

struct typing_case {
    const char* locale;
    std::string typed;
    std::vector<int> keys;  // what wait_key gives, in order
};

// Types the bytes and checks the keys they give, the last of them a key
// that must come at once after whatever came before.
void check_typing(const typing_case& c) {
    if (!std::setlocale(LC_CTYPE, c.locale)) child_fails("no locale");
    pty_terminal pty(80, 25);
    terminal_backend* t = pty.start();
    if (!t) child_fails("the terminal did not start");
    pty.type(c.typed);
    std::vector<int> got;
    for (std::size_t i = 0; i < c.keys.size(); ++i) got.push_back(t->wait_key());
    t->shutdown();
    if (got != c.keys) child_fails("keys " + key_list(got) + "expected " + key_list(c.keys));
    std::exit(0);
}

constexpr int undecodable = undecodable_key;

TEST(TerminalBackend, ABytesTheLocaleCannotDecodeIsOneKeyAndTheNextWorksAtOnce) {
    const typing_case cases[] = {
        {"C.UTF-8",
         "\xE9"
         "1",
         {undecodable, '1'}},
        {"C.UTF-8", "\x80\xBF\r", {undecodable, undecodable, '\r'}},
        // A four-byte character cut off after two: two keys, then the next.
        {"C.UTF-8",
         "\xF0\x9F"
         "x",
         {undecodable, undecodable, 'x'}},
        // Alt with such a byte is no key, and takes nothing after it.
        {"C.UTF-8",
         "\x1b\xE9"
         "2",
         {'2'}},
        // A lone lead byte at the end: one key once the rest did not come.
        {"C.UTF-8", "\xE9", {undecodable}},
        // Under the C locale every byte above ASCII is such a byte.
        {"C",
         "caf\xC3\xA9.rad\r",
         {'c', 'a', 'f', undecodable, undecodable, '.', 'r', 'a', 'd', '\r'}},
        // What decodes stays as it was: a character of code page 437, a
        // character it has not (nothing), keys the terminal sends as
        // sequences, Alt+key, Enter and Backspace.
        {"C.UTF-8",
         "\xC3\xA9"
         "x",
         {0x82, 'x'}},
        {"C.UTF-8",
         "\xE2\x82\xAC"
         "a",
         {'a'}},
        {"C.UTF-8",
         "\x1bOP\x1bOA\x1by",
         {extended_key | 0x3B, extended_key | 0x48, extended_key | 0x15}},
        {"C.UTF-8", "\n\x7F", {'\r', 8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.locale << " typed " << testing::PrintToString(c.typed));
        EXPECT_EXIT(check_typing(c), testing::ExitedWithCode(0), "");
    }
}

// The terminal goes away while the program waits for a key, or while a
// transfer polls the keyboard: the program ends as on a hang-up, at once.
TEST(TerminalBackend, AClosedTerminalIsAHangUp) {
    for (bool polled : {false, true}) {
        SCOPED_TRACE(polled ? "polled by a transfer" : "waited for");
        auto lose_terminal = [polled] {
            pty_terminal pty(80, 25);
            terminal_backend* t = pty.start();
            if (!t) child_fails("the terminal did not start");
            pty.close_window();
            if (polled)
                for (;;) t->key_waiting();
            t->wait_key();
            child_fails("a key came from a closed terminal");
        };
        EXPECT_EXIT(lose_terminal(), testing::ExitedWithCode(129), "");
    }
}

TEST(TerminalBackend, AHangUpLetsTheOpenSerialPortGo) {
    int port_master = -1, port_slave = -1;
    char port_name[256];
    ASSERT_EQ(openpty(&port_master, &port_slave, port_name, nullptr, nullptr), 0);
    termios before{};
    ASSERT_EQ(tcgetattr(port_slave, &before), 0);
    ASSERT_TRUE(before.c_lflag & ICANON);
    auto lose_terminal_during_transfer = [&port_name] {
        pty_terminal pty(80, 25);
        terminal_backend* t = pty.start();
        if (!t) child_fails("the terminal did not start");
        if (!serial_open_path(port_name, 300, 300, 0, nullptr))
            child_fails("the port did not open");
        pty.close_window();
        for (;;) t->key_waiting();
    };
    EXPECT_EXIT(lose_terminal_during_transfer(), testing::ExitedWithCode(129), "");
    // The port's settings are those found before it was opened, not raw.
    termios after{};
    ASSERT_EQ(tcgetattr(port_slave, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    close(port_master);
    close(port_slave);
}

// A window too small for the screen drops keys, but ESC still reaches a
// transfer that polls for it; a beep's look for typed-ahead keys and the
// waits of menus and forms do not keep it.
TEST(TerminalBackend, TooSmallAWindowStillLetsAPollSeeEsc) {
    auto small_window = [] {
        std::setlocale(LC_CTYPE, "C.UTF-8");
        pty_terminal pty(60, 20);
        terminal_backend* t = pty.start();
        if (!t || !t->too_small()) child_fails("not started as too small");
        pty.type("a");
        if (t->key_waiting()) child_fails("a letter was kept");
        pty.type("\x1b");
        if (!t->key_waiting()) child_fails("ESC was not kept for the poll");
        if (t->wait_key() != 27) child_fails("the poll's ESC did not come");
        pty.type("\x1b");
        if (t->key_within_ms(100)) child_fails("a beep took ESC as typed ahead");
        if (t->key_waiting()) child_fails("the beep's ESC stayed behind");
        t->shutdown();
        std::exit(0);
    };
    EXPECT_EXIT(small_window(), testing::ExitedWithCode(0), "");
}

// A beep waits for a key only as long as none is there.
TEST(TerminalBackend, KeyWithinEndsOnAKey) {
    auto beep_wait = [] {
        std::setlocale(LC_CTYPE, "C.UTF-8");
        pty_terminal pty(80, 25);
        terminal_backend* t = pty.start();
        if (!t) child_fails("the terminal did not start");
        if (t->key_within_ms(20)) child_fails("a key out of nothing");
        pty.type("\r1");
        // Longer than the test may run: only the waiting key ends it.
        if (!t->key_within_ms(60000)) child_fails("the waiting key did not end the wait");
        if (t->wait_key() != '\r' || t->wait_key() != '1') child_fails("keys lost or reordered");
        t->shutdown();
        std::exit(0);
    };
    EXPECT_EXIT(beep_wait(), testing::ExitedWithCode(0), "");
}

TEST(TerminalBackend, ATerminalThatCannotMoveTheCursorIsRefused) {
    auto dumb_terminal = [] {
        pty_terminal pty(80, 25, "dumb");
        termios before{}, after{};
        tcgetattr(pty.slave(), &before);
        if (pty.start()) child_fails("started on a dumb terminal");
        if (std::strcmp(pty.refusal(), "this program needs a terminal that can move the cursor"))
            child_fails(std::string("refusal: ") + pty.refusal());
        tcgetattr(pty.slave(), &after);
        if (after.c_lflag != before.c_lflag || after.c_iflag != before.c_iflag)
            child_fails("the terminal's modes were left changed");
        std::exit(0);
    };
    EXPECT_EXIT(dumb_terminal(), testing::ExitedWithCode(0), "");
}

void (*disposition(int sig))(int) {
    struct sigaction now {};
    sigaction(sig, nullptr, &now);
    return now.sa_handler;
}

// A program started under nohup keeps ignoring SIGHUP while the screen is
// up (and SIGINT, ignored in the background of a script); the signals it
// does take are given back as they were at the shutdown.
TEST(TerminalBackend, ASignalIgnoredAtTheStartStaysIgnored) {
    auto started_ignoring = [] {
        std::signal(SIGHUP, SIG_IGN);
        std::signal(SIGINT, SIG_IGN);
        std::signal(SIGTERM, SIG_DFL);
        pty_terminal pty(80, 25);
        terminal_backend* t = pty.start();
        if (!t) child_fails("the terminal did not start");
        if (disposition(SIGHUP) != SIG_IGN || disposition(SIGINT) != SIG_IGN)
            child_fails("an ignored signal got a handler");
        if (disposition(SIGTERM) == SIG_DFL) child_fails("SIGTERM got no handler");
        std::raise(SIGHUP);
        std::raise(SIGINT);
        t->shutdown();
        if (disposition(SIGHUP) != SIG_IGN || disposition(SIGINT) != SIG_IGN)
            child_fails("the shutdown changed an ignored signal");
        if (disposition(SIGTERM) != SIG_DFL) child_fails("SIGTERM was not given back");
        std::exit(0);
    };
    EXPECT_EXIT(started_ignoring(), testing::ExitedWithCode(0), "");
}

TEST(TerminalBackend, SizeMessageWrapsToAnyWidth) {
    using lines = std::vector<std::string>;
    EXPECT_EQ(terminal_backend::size_message_lines(80),
              (lines{"This program needs a terminal of at least 80 columns and 25 rows.",
                     "Please enlarge the window."}));
    EXPECT_EQ(terminal_backend::size_message_lines(60),
              (lines{"This program needs a terminal of at least 80 columns and 25", "rows.",
                     "Please enlarge the window."}));
    EXPECT_EQ(terminal_backend::size_message_lines(20),
              (lines{"This program needs a", "terminal of at least", "80 columns and 25", "rows.",
                     "Please enlarge the", "window."}));
    // Every width: no line longer, no word lost, the two sentences apart.
    for (int cols = 1; cols <= 80; ++cols) {
        SCOPED_TRACE(cols);
        std::string joined;
        for (const std::string& line : terminal_backend::size_message_lines(cols)) {
            EXPECT_LE(static_cast<int>(line.size()), cols);
            EXPECT_FALSE(line.empty());
            for (char c : line)
                if (c != ' ') joined += c;
            joined += '|';
        }
        if (cols >= 7) {  // "columns" and "enlarge" fit whole
            EXPECT_NE(joined.find("rows.|Please"), std::string::npos) << joined;
        }
        std::string letters;
        for (char c : joined)
            if (c != '|') letters += c;
        EXPECT_EQ(letters,
                  "Thisprogramneedsaterminalofatleast80columnsand25rows."
                  "Pleaseenlargethewindow.");
    }
}

}  // namespace
