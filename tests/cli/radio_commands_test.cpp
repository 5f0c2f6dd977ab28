// The radio commands of the real program against a radio on a
// pseudo-terminal, started the ways a shell or a script may start them:
// with standard error on a pipe whose reader has gone, without some of
// the standard descriptors, with signals ignored, under a file size
// limit. Whatever the surroundings, the radio's work goes to its end, the
// port is put back and the log holds whole lines.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli/radio_fixture.h"
#include "link/radio_on_pty.h"
#include "support/scratch_dir.h"

#ifndef QOR_BINARY
#error "QOR_BINARY names the program under test"
#endif

extern char** environ;

namespace {

namespace fs = std::filesystem;

// How the program is started.
struct start_as {
    std::vector<int> closed;    // standard descriptors it starts without
    bool reader_gone = false;   // standard output and error: a pipe nobody reads
    std::vector<int> ignored;   // signals it starts with ignored
    long file_size_limit = -1;  // RLIMIT_FSIZE in bytes, SIGXFSZ ignored; -1 none
};

struct finished {
    int status = -1;  // the exit status; 128 + the signal when one ended it
    std::string out, err;
};

class radio_commands : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directory(dir / "locks");
        dir.write("fleet.rad", std::vector<unsigned char>(fleet.image, fleet.image + e2_size));
        radio.load(fleet.image);
        ASSERT_EQ(tcgetattr(radio.slave_fd(), &port_before), 0);
    }

    // Starts the program; everything the child does after the fork is a
    // plain system call, as the radio's thread runs meanwhile.
    pid_t start(const std::vector<std::string>& args, const start_as& how = {}) {
        std::vector<std::string> words{QOR_BINARY};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        env_ = {"QOR_LOCK_DIR=" + dir / "locks"};
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "QOR_LOCK_DIR=", 13) != 0) env_.push_back(*e);
        std::vector<char*> envp;
        for (std::string& e : env_) envp.push_back(e.data());
        envp.push_back(nullptr);
        const std::string out = dir / "stdout", err = dir / "stderr";
        int pipe_fds[2] = {-1, -1};
        if (how.reader_gone) {
            if (pipe(pipe_fds) != 0) ADD_FAILURE() << "no pipe";
            close(pipe_fds[0]);  // the reader is gone before the program starts
        }
        const pid_t pid = fork();
        if (pid == 0) {
            const int null_fd = open("/dev/null", O_RDONLY);
            const int out_fd = how.reader_gone
                                   ? pipe_fds[1]
                                   : open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err_fd = how.reader_gone
                                   ? pipe_fds[1]
                                   : open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (null_fd < 0 || out_fd < 0 || err_fd < 0) _exit(125);
            dup2(null_fd, STDIN_FILENO);
            dup2(out_fd, STDOUT_FILENO);
            dup2(err_fd, STDERR_FILENO);
            for (int fd : {null_fd, out_fd, err_fd})
                if (fd > STDERR_FILENO) close(fd);
            for (int fd : how.closed) close(fd);
            signal(SIGPIPE, SIG_DFL);
            for (int sig : how.ignored) signal(sig, SIG_IGN);
            if (how.file_size_limit >= 0) {
                signal(SIGXFSZ, SIG_IGN);
                rlimit limit{};
                getrlimit(RLIMIT_FSIZE, &limit);
                limit.rlim_cur = static_cast<rlim_t>(how.file_size_limit);
                if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
            }
            if (chdir(dir.path().c_str()) != 0) _exit(125);
            execve(argv[0], argv.data(), envp.data());
            _exit(126);
        }
        if (pipe_fds[1] >= 0) close(pipe_fds[1]);
        return pid;
    }

    finished wait_for(pid_t pid) {
        finished f;
        int wstatus = 0;
        while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
        }
        f.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
        if (fs::exists(dir / "stdout")) f.out = dir.read_text("stdout");
        if (fs::exists(dir / "stderr")) f.err = dir.read_text("stderr");
        fs::remove(dir / "stdout");
        fs::remove(dir / "stderr");
        return f;
    }

    finished run(const std::vector<std::string>& args, const start_as& how = {}) {
        return wait_for(start(args, how));
    }

    // The log's lines, each of which must be a whole JSON object.
    std::vector<nlohmann::json> log_lines(const std::string& name) {
        std::vector<nlohmann::json> lines;
        std::istringstream in(dir.read_text(name));
        std::string line;
        while (std::getline(in, line)) {
            if (!nlohmann::json::accept(line)) {
                ADD_FAILURE() << name << " holds a line that is not JSON: " << line;
                continue;
            }
            lines.push_back(nlohmann::json::parse(line));
        }
        return lines;
    }

    std::vector<std::string> locks_left() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir / "locks"))
            names.push_back(e.path().filename().string());
        return names;
    }

    // The radio's port has the settings it had before the program opened it.
    void expect_port_put_back(const std::string& what) {
        termios now{};
        ASSERT_EQ(tcgetattr(radio.slave_fd(), &now), 0);
        EXPECT_EQ(now.c_iflag, port_before.c_iflag) << what;
        EXPECT_EQ(now.c_oflag, port_before.c_oflag) << what;
        EXPECT_EQ(now.c_cflag, port_before.c_cflag) << what;
        EXPECT_EQ(now.c_lflag, port_before.c_lflag) << what;
        EXPECT_EQ(cfgetospeed(&now), cfgetospeed(&port_before)) << what;
    }

    scratch_dir dir;
    fleet_template fleet;
    radio_on_pty radio;
    termios port_before{};
    std::vector<std::string> env_;
};

const std::vector<std::string> fast{"--pace", "1", "--force", "--yes"};

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// "2>&1 | head" once head has gone: the progress and messages have nowhere
// to go, and the radio is programmed, read or compared to the end all the
// same. Only the image read to standard output is lost, and that is the
// command's trouble.
TEST_F(radio_commands, AClosedPipeOnTheOutputsStopsNoRadio) {
    struct closed_pipe_case {
        const char* what;
        std::vector<std::string> args;
        int status;
        const char* result;
    };
    const std::string port = radio.path();
    const closed_pipe_case cases[] = {
        {"program", std::vector<std::string>{"program", "fleet.rad", "-p", port} + fast, 0,
         "verified"},
        {"verify", {"verify", "fleet.rad", "-p", port, "--yes"}, 0, "verified"},
        {"read to a file", {"read", "-p", port, "-o", "read.rad", "--yes"}, 0, "read"},
        {"read to standard output", {"read", "-p", port, "-o", "-", "--yes"}, 2, "not saved"},
    };
    for (const closed_pipe_case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(dir / "fleet.log");
        start_as how;
        how.reader_gone = true;
        const finished f = run(c.args + std::vector<std::string>{"--log", "fleet.log"}, how);
        EXPECT_EQ(f.status, c.status);
        const auto lines = log_lines("fleet.log");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0]["result"], c.result);
        EXPECT_EQ(locks_left(), std::vector<std::string>{});
        expect_port_put_back(c.what);
    }
    EXPECT_EQ(dir.read("read.rad"), std::vector<unsigned char>(fleet.image, fleet.image + e2_size));
    const std::vector<unsigned char> memory = radio.memory();
    EXPECT_EQ(0, std::memcmp(memory.data(), fleet.image, e2_size));
}

// A program started without a standard descriptor has it on /dev/null:
// the log never takes its number, so neither the progress (standard
// error) nor the image read to standard output ends up in the log.
TEST_F(radio_commands, AClosedStandardDescriptorNeverBecomesTheLog) {
    struct closed_case {
        int fd;
        std::vector<std::string> args;
        const char* result;
    };
    const std::string port = radio.path();
    const closed_case cases[] = {
        {STDERR_FILENO, {"verify", "fleet.rad", "-p", port, "--yes"}, "verified"},
        {STDOUT_FILENO, {"read", "-p", port, "-o", "-", "--yes"}, "read"},
    };
    for (const closed_case& c : cases) {
        SCOPED_TRACE(c.fd);
        fs::remove(dir / "fleet.log");
        start_as how;
        how.closed = {c.fd};
        const finished f = run(c.args + std::vector<std::string>{"--log", "fleet.log"}, how);
        EXPECT_EQ(f.status, 0) << f.err;
        const auto lines = log_lines("fleet.log");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0]["result"], c.result);
        EXPECT_EQ(locks_left(), std::vector<std::string>{});
    }
}

// A signal the program was started with ignored (nohup; the background of
// a script, where Ctrl-C is meant for another job) stays ignored through a
// run; one that is not still cancels it.
TEST_F(radio_commands, ASignalIgnoredAtTheStartStaysIgnored) {
    struct signal_case {
        std::vector<int> ignored;
        int sent;
        int status;
        const char* result;
    };
    const signal_case cases[] = {
        {{SIGHUP}, SIGHUP, 0, "verified"},
        {{SIGINT}, SIGINT, 0, "verified"},
        {{SIGHUP, SIGINT}, SIGTERM, 128 + SIGTERM, "cancelled"},
        {{}, SIGHUP, 128 + SIGHUP, "cancelled"},
    };
    for (const signal_case& c : cases) {
        SCOPED_TRACE(strsignal(c.sent));
        fs::remove(dir / "fleet.log");
        start_as how;
        how.ignored = c.ignored;
        const std::size_t before = radio.received_when_quiet().size();
        const pid_t pid =
            start({"verify", "fleet.rad", "-p", radio.path(), "--yes", "--log", "fleet.log"}, how);
        // The wake character has come: the run is under way.
        ASSERT_TRUE(radio.wait_received(before + 1));
        kill(pid, c.sent);
        const finished f = wait_for(pid);
        EXPECT_EQ(f.status, c.status) << f.err;
        const auto lines = log_lines("fleet.log");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0]["result"], c.result);
        EXPECT_EQ(locks_left(), std::vector<std::string>{});
        expect_port_put_back(strsignal(c.sent));
    }
}

// The trace of a read holds the read: the characters that went each way,
// written once the radio is done.
TEST_F(radio_commands, TheTraceOfAReadHoldsItsCharacters) {
    const finished f =
        run({"read", "-p", radio.path(), "-o", "read.rad", "--trace", "read.trace", "--yes"});
    ASSERT_EQ(f.status, 0) << f.err;
    const std::string trace = dir.read_text("read.trace");
    const std::string port = radio.path();
    EXPECT_NE(trace.find(port + " > 0D CR"), std::string::npos) << trace;   // the wake
    EXPECT_NE(trace.find(port + " > 43 'C'"), std::string::npos) << trace;  // the read command
    EXPECT_NE(trace.find(port + " < 0D CR"), std::string::npos) << trace;
    EXPECT_NE(trace.find(port + " timed out after"), std::string::npos) << trace;
}

// A log on a disk that fills up (here: a file size limit) keeps every line
// whole: the line that did not fit is taken back out, and the message
// names the log.
TEST_F(radio_commands, ALogThatCannotTakeTheLineIsLeftWhole) {
    // A long history, so the limit just above it leaves the file of
    // standard error room for the messages.
    std::string old_lines;
    for (int i = 0; i < 1000; ++i) old_lines += "{\"result\":\"verified\"}\n";
    dir.write("fleet.log", old_lines);
    start_as how;
    how.file_size_limit = static_cast<long>(old_lines.size()) + 40;
    // The register, which the limit would refuse before any port opens, is
    // left out: this is the log's fault alone.
    const finished f = run({"--no-register", "verify", "fleet.rad", "-p", radio.path(), "--yes",
                            "--log", "fleet.log"},
                           how);
    EXPECT_EQ(f.status, 2);
    EXPECT_NE(f.err.find("qor: fleet.log: cannot append to the log: File too large"),
              std::string::npos)
        << f.err;
    EXPECT_EQ(dir.read_text("fleet.log"), old_lines);
}

// A radio that falls silent part-way: the message gives the bytes its image
// is known to hold, and says when that is only a lower bound because the
// bytes that would tell the rest never came.
TEST_F(radio_commands, APartialReadSaysHowMuchTheImageHoldsAtLeast) {
    struct partial_case {
        long stop_after;
        const char* said;
    };
    // The template holds 272 bytes: the header, five channels and system 1.
    const partial_case cases[] = {
        {10, "the radio fell silent after 10 bytes; its image holds at least 128"},
        {200, "the radio fell silent after 200 of the 272 bytes its image holds"},
    };
    for (const partial_case& c : cases) {
        SCOPED_TRACE(c.stop_after);
        radio_on_pty::options o;
        o.fault.stop_after = c.stop_after;
        radio_on_pty partial(o);
        partial.load(fleet.image);
        const finished f = run({"read", "-p", partial.path(), "-o", "read.rad", "--yes"});
        EXPECT_EQ(f.status, 1);
        EXPECT_NE(f.err.find(c.said), std::string::npos) << f.err;
        EXPECT_FALSE(fs::exists(dir / "read.rad"));
    }
}

}  // namespace

namespace {

// Standard output's lines, each of which must be a whole JSON object.
std::vector<nlohmann::json> json_lines(const std::string& text) {
    std::vector<nlohmann::json> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!nlohmann::json::accept(line)) {
            ADD_FAILURE() << "standard output holds a line that is not JSON: " << line;
            continue;
        }
        lines.push_back(nlohmann::json::parse(line));
    }
    return lines;
}

// --json writes each radio's result on standard output as the log's very
// line, the unit and the result in it; the status is the command's as
// ever, and the messages stay on standard error.
TEST_F(radio_commands, JsonGivesEachRadiosResultAsTheLogHasIt) {
    fleet_template other_fleet;
    std::vector<unsigned char> other(other_fleet.image, other_fleet.image + e2_size);
    other[0x20] ^= 0xFF;  // a byte the radio's image does not hold
    dir.write("other.rad", other);
    dir.write("units.csv", std::string("unit,ltr_id\nvan-7,12\n"));
    struct row {
        std::vector<std::string> args;
        int status;
        const char* command;
        const char* result;
        const char* unit;  // null: none
    };
    const row rows[] = {
        {{"verify", "fleet.rad", "--yes"}, 0, "verify", "verified", nullptr},
        {{"verify", "other.rad", "--yes"}, 1, "verify", "verify mismatch", nullptr},
        {{"read", "-o", "read.rad", "--yes"}, 0, "read", "read", nullptr},
        {{"program", "fleet.rad", "--units", "units.csv", "--pace", "1", "--force", "--yes"},
         0,
         "program",
         "verified",
         "van-7"},
    };
    for (const row& r : rows) {
        fs::remove(dir / "radios.log");
        const finished f = run(
            r.args + std::vector<std::string>{"-p", radio.path(), "--json", "--log", "radios.log"});
        const std::string what = r.args[0] + " " + r.args[1];
        EXPECT_EQ(f.status, r.status) << what << ": " << f.err;
        const std::vector<nlohmann::json> out = json_lines(f.out);
        ASSERT_EQ(out.size(), 1u) << what << ": " << f.out;
        EXPECT_EQ(out, log_lines("radios.log")) << what;
        EXPECT_EQ(out[0]["command"], r.command) << what;
        EXPECT_EQ(out[0]["result"], r.result) << what;
        EXPECT_EQ(out[0]["port"], radio.path()) << what;
        if (r.unit)
            EXPECT_EQ(out[0]["unit"], r.unit) << what;
        else
            EXPECT_TRUE(out[0]["unit"].is_null()) << what;
        if (r.status == 1) {
            EXPECT_TRUE(out[0].contains("address")) << what;
        }
    }
    EXPECT_TRUE(locks_left().empty());
}

// Whatever else would write standard output clashes with --json: refused
// before any port opens, naming both.
TEST_F(radio_commands, JsonAndAnotherStandardOutputAreAClash) {
    struct row {
        std::vector<std::string> args;
        const char* err;
    };
    const row rows[] = {
        {{"read", "-o", "-"},
         "qor: read: --json and -o - would both write standard output; name another file for "
         "-o\n"},
        {{"verify", "fleet.rad", "--trace", "-"},
         "qor: verify: --json and --trace - would both write standard output; name another "
         "file for --trace\n"},
        {{"program", "fleet.rad", "--trace", "/dev/stdout"},
         "qor: program: --json and --trace /dev/stdout would both write standard output; name "
         "another file for --trace\n"},
        // The file standard output was sent to, under its own name.
        {{"verify", "fleet.rad", "--log", "stdout"},
         "qor: verify: --json and --log stdout would both write standard output; name another "
         "file for --log\n"},
        // A dry run's plan is a table on standard output.
        {{"program", "fleet.rad", "--dry-run"},
         "qor: program: --json and --dry-run: a dry run prints its plan as a table; give one of "
         "them\n"},
    };
    for (const row& r : rows) {
        const finished f =
            run(r.args + std::vector<std::string>{"-p", radio.path(), "--json", "--yes"});
        EXPECT_EQ(f.status, 2) << r.args[0];
        EXPECT_EQ(f.out, "") << r.args[0];
        EXPECT_EQ(f.err, r.err) << r.args[0];
    }
    EXPECT_TRUE(locks_left().empty());
    expect_port_put_back("after the refusals");
}

}  // namespace
