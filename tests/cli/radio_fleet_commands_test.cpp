// A fleet from the command line, against radios on pseudo-terminals: units
// picked with --only, a unit retried on the next round, backups named after
// their unit, ports named by a bare device name, and dry runs that open
// every port and send nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/radio_fixture.h"
#include "cli/run_qor.h"
#include "fleet/radio_units.h"
#include "link/radio_on_pty.h"
#include "platform/serial_lock.h"
#include "support/child_process.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

const char* const units_csv =
    "unit,ltr_id,ch3_ltr_id\n"
    "A1,101,\n"
    "A2,102,33\n"
    "A3,103,\n";

const std::vector<std::string> fast{"--pace", "1", "--force"};

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class fleet_commands : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directory(dir / "locks");
        setenv("QOR_LOCK_DIR", (dir / "locks").c_str(), 1);
        dir.write("fleet.rad", std::vector<unsigned char>(fleet.image, fleet.image + e2_size));
        dir.write("units.csv", std::string(units_csv));
        units = parse_units("units.csv", units_csv);
        ASSERT_TRUE(units.errors.empty());
        r1.load(fleet.image);
        r2.load(fleet.image);
        ASSERT_EQ(tcgetattr(r1.slave_fd(), &r1_before), 0);
    }
    void TearDown() override {
        unsetenv("QOR_LOCK_DIR");
        unsetenv("QOR_COM1");
    }

    qor_run run(const std::vector<std::string>& args) { return run_qor(args, dir.path()); }

    // The image unit k of the units file gets.
    std::vector<unsigned char> unit_bytes(std::size_t k) const {
        std::vector<unsigned char> image(e2_size);
        unit_image(fleet.image, units.units[k], image.data());
        return image;
    }

    std::vector<std::string> locks_left() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir / "locks"))
            names.push_back(e.path().filename().string());
        return names;
    }

    std::vector<nlohmann::json> log_lines(const std::string& name) const {
        std::vector<nlohmann::json> lines;
        std::istringstream in(dir.read_text(name));
        std::string line;
        while (std::getline(in, line)) lines.push_back(nlohmann::json::parse(line));
        return lines;
    }

    scratch_dir dir;
    fleet_template fleet;
    units_table units;
    radio_on_pty r1, r2;
    termios r1_before{};
};

// --only programs the units it names, in the order named, each with its
// own IDs, and counts units; a name the file does not hold is refused
// before any port opens.
TEST_F(fleet_commands, OnlyProgramsTheNamedUnits) {
    const qor_run done = run(std::vector<std::string>{"program", "fleet.rad", "-p", r1.path(), "-p",
                                                      r2.path(), "--units", "units.csv", "--only",
                                                      "A3,A1", "--yes", "--log", "fleet.log"} +
                             fast);
    ASSERT_EQ(done.status, 0) << done.err;
    EXPECT_TRUE(contains(done.err, "qor: program: 2 units verified\n")) << done.err;
    EXPECT_EQ(r1.memory(), unit_bytes(2));
    EXPECT_EQ(r2.memory(), unit_bytes(0));
    std::vector<std::string> logged;
    for (const nlohmann::json& line : log_lines("fleet.log")) logged.push_back(line["unit"]);
    std::sort(logged.begin(), logged.end());
    EXPECT_EQ(logged, (std::vector<std::string>{"A1", "A3"}));

    const std::size_t before = r1.received_when_quiet().size();
    const qor_run refused =
        run(std::vector<std::string>{"program", "fleet.rad", "-p", r1.path(), "--units",
                                     "units.csv", "--only", "A2,A9", "--yes"} +
            fast);
    EXPECT_EQ(refused.status, 2);
    EXPECT_TRUE(contains(refused.err, "qor: --only: unit \"A9\" is not in units.csv"))
        << refused.err;
    EXPECT_EQ(r1.received_when_quiet().size(), before);
    const qor_run no_units =
        run({"program", "fleet.rad", "-p", r1.path(), "--only", "A2", "--yes"});
    EXPECT_EQ(no_units.status, 2);
    EXPECT_TRUE(contains(no_units.err, "--only requires --units")) << no_units.err;
}

// The lock layer's notice during a round (no lock file can be written, so
// the port is held by its exclusive open alone) is a warning on standard
// error, and -q silences it; the radio is verified either way.
TEST_F(fleet_commands, ARoundTellsTheLockNoticeUnlessQuiet) {
    dir.write("not-a-directory", std::string("x"));
    setenv("QOR_LOCK_DIR", (dir / "not-a-directory").c_str(), 1);
    const std::string notice =
        "qor: warning: cannot write lock files in " + (dir / "not-a-directory");
    const qor_run told = run({"verify", "fleet.rad", "-p", r1.path(), "--yes"});
    EXPECT_EQ(told.status, 0) << told.err;
    EXPECT_TRUE(contains(told.err, notice)) << told.err;
    const qor_run quiet = run({"-q", "verify", "fleet.rad", "-p", r1.path(), "--yes"});
    EXPECT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_FALSE(contains(quiet.err, "cannot write lock files")) << quiet.err;
}

// Standard input on a terminal, so the rounds go on. The second port is a
// link that is not there in the first round, so its unit fails; once it
// leads to a radio, the unit goes again in round two and verifies. Every
// unit is then verified once: status 0, and the summary counts units.
TEST_F(fleet_commands, AUnitThatFailedIsVerifiedOnTheNextRound) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const std::string late = dir / "late", err_path = dir / "stderr";
    std::vector<std::string> words =
        std::vector<std::string>{QOR_BINARY, "program", "fleet.rad", "-p",       r1.path(),
                                 "-p",       late,      "--units",   "units.csv"} +
        fast;
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    child_guard program(pid);  // ended with the test, however it ends
    if (pid == 0) {
        const int out = open("/dev/null", O_WRONLY);
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || chdir(dir.path().c_str()) != 0) _exit(125);
        dup2(slave, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        close(master);
        execv(argv[0], argv.data());
        _exit(126);
    }
    close(slave);
    // Enter for "Put the radios in programming mode".
    ASSERT_EQ(write(master, "\n", 1), 1);
    bool asked = false;
    for (int i = 0; i < 1200 && !asked; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        asked =
            fs::exists(err_path) && contains(dir.read_text("stderr"), "Connect the next radios");
    }
    ASSERT_TRUE(asked) << dir.read_text("stderr");
    ASSERT_EQ(symlink(r2.path().c_str(), late.c_str()), 0);
    ASSERT_EQ(write(master, "\n", 1), 1);
    const int wstatus = program.wait();
    close(master);
    const std::string said = dir.read_text("stderr");
    ASSERT_TRUE(WIFEXITED(wstatus));
    EXPECT_EQ(WEXITSTATUS(wstatus), 0) << said;
    EXPECT_TRUE(contains(said, "qor: next: " + r1.path() + " unit A2, " + late + " unit A3"))
        << said;
    EXPECT_TRUE(contains(said, "qor: program: 3 units verified (1 after a retry)\n")) << said;
    EXPECT_FALSE(contains(said, "units not programmed")) << said;
    EXPECT_EQ(r1.memory(), unit_bytes(1));
    EXPECT_EQ(r2.memory(), unit_bytes(2));
}

// A backup of a unit is named after it, in a directory made for it with
// its parents; a directory that cannot be made is told, naming --backup,
// before any radio is touched.
TEST_F(fleet_commands, UnitBackupsGoIntoADirectoryMadeForThem) {
    const std::vector<unsigned char> old = unit_bytes(2);
    r1.load(old.data());
    const qor_run done = run(std::vector<std::string>{"program", "fleet.rad", "-p", r1.path(),
                                                      "--units", "units.csv", "--only", "A1",
                                                      "--backup", "made/deeper", "--yes"} +
                             fast);
    ASSERT_EQ(done.status, 0) << done.err;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir / "made/deeper"))
        names.push_back(e.path().filename().string());
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].rfind("A1-", 0), 0u) << names[0];
    EXPECT_EQ(names[0].size(), std::string("A1-20240501-123456.rad").size()) << names[0];
    EXPECT_EQ(dir.read("made/deeper/" + names[0]), old);

    const std::size_t before = r1.received_when_quiet().size();
    const qor_run refused =
        run(std::vector<std::string>{"program", "fleet.rad", "-p", r1.path(), "--units",
                                     "units.csv", "--backup", "fleet.rad/old", "--yes"} +
            fast);
    EXPECT_EQ(refused.status, 2);
    EXPECT_TRUE(contains(refused.err,
                         "qor: fleet.rad/old: cannot make the --backup directory: "
                         "fleet.rad is not a directory"))
        << refused.err;
    EXPECT_EQ(r1.received_when_quiet().size(), before);
}

// A bare name is a port when it names a device in the current directory;
// a bare name of anything else is not one, and COM1 to COM4 keep their
// meaning even when a file of that name is there.
TEST_F(fleet_commands, ABareNameInTheCurrentDirectoryIsAPort) {
    ASSERT_EQ(symlink(r1.path().c_str(), (dir / "radio1").c_str()), 0);
    ASSERT_EQ(symlink(r1.path().c_str(), (dir / "COM1").c_str()), 0);
    setenv("QOR_COM1", r2.path().c_str(), 1);
    struct name_case {
        const char* port;
        int status;
        std::string device;  // the device the log names, when it runs
        const char* said;
    };
    const name_case cases[] = {
        {"radio1", 0, fs::canonical(r1.path()).string(), ""},
        {"COM1", 0, fs::canonical(r2.path()).string(), ""},
        {"fleet.rad", 2, "", "qor: verify: --port fleet.rad: not a port"},
        {"radio9", 2, "", "qor: verify: --port radio9: not a port"},
    };
    for (const name_case& c : cases) {
        SCOPED_TRACE(c.port);
        fs::remove(dir / "verify.log");
        const qor_run r =
            run({"verify", "fleet.rad", "-p", c.port, "--yes", "--log", "verify.log"});
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_TRUE(contains(r.err, c.said)) << r.err;
        if (c.status != 0) continue;
        const std::vector<nlohmann::json> lines = log_lines("verify.log");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0]["port"], c.port);
        EXPECT_EQ(lines[0]["device"], c.device);
        EXPECT_EQ(lines[0]["result"], "verified");
    }
}

// A dry run opens every port with its lock and lets it go, sends nothing,
// writes and makes nothing, asks nothing, and prints each port's plan; a
// port another process holds makes it status 1, as it would fail a run.
TEST_F(fleet_commands, ADryRunOpensEveryPortAndSendsNothing) {
    // The lock file of the second radio's device, as another process holds it.
    const std::string lock_name = fs::path(serial_lock_path(r2.path().c_str())).filename();
    struct dry_case {
        const char* what;
        std::vector<std::string> args;
        int status;
        std::vector<std::string> out;  // lines of the plan
        std::vector<std::string> said;
    };
    const std::string p1 = r1.path(), p2 = r2.path();
    const std::string dev1 = fs::canonical(p1).string();
    const dry_case cases[] = {
        {"program with units",
         {"program", "fleet.rad", "-p", p1, "--units", "units.csv", "--only", "A2", "--backup",
          "new/old", "--log", "fleet.log", "--trace", "fleet.trace", "--dry-run"},
         0,
         {p1 + "  " + dev1 +
          "  A2    backup,write,verify  272    5:18  102 (channels 2, 5), "
          "33 (channel 3)"},
         {"qor: program: dry run: 1 port ready, times at a pace of 30 ms; nothing was sent",
          "qor: new/old: dry run: the --backup directory is made when a run starts"}},
        {"units for later rounds",
         {"program", "fleet.rad", "-p", p1, "--units", "units.csv", "--yes", "--dry-run"},
         0,
         {p1 + "  " + dev1 + "  A1    write,verify  272    3:16  101 (channels 2, 3, 5)"},
         {"qor: program: dry run: with --yes one round runs; left for later: A2, A3"}},
        {"verify",
         {"verify", "fleet.rad", "-p", p1, "--dry-run"},
         0,
         {p1 + "  " + dev1 + "  -     verify  272    2:02  7 (channels 2, 3, 5)"},
         {"qor: verify: dry run: 1 port ready; nothing was sent"}},
        {"read",
         {"read", "-p", p1, "-o", "read.rad", "--dry-run"},
         0,
         {p1 + "  " + dev1 + "  -     read    2048   2:02  -"},
         {"qor: read: dry run: 1 port ready; nothing was sent"}},
        {"a port held by another process",
         {"program", "fleet.rad", "-p", p1, "-p", p2, "--dry-run"},
         1,
         {},
         {"is in use by process " + std::to_string(getpid()),
          "qor: program: dry run: 1 of 2 ports cannot be had, times at a pace of 30 ms; nothing "
          "was sent"}},
    };
    char lock_text[16];
    std::snprintf(lock_text, sizeof lock_text, "%10d\n", static_cast<int>(getpid()));
    for (const dry_case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool held = c.status == 1;
        if (held) dir.write("locks/" + lock_name, std::string(lock_text));
        const qor_run r = run(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.out.rfind("PORT ", 0), 0u) << r.out;
        for (const std::string& line : c.out) EXPECT_TRUE(contains(r.out, line + "\n")) << r.out;
        for (const std::string& text : c.said) EXPECT_TRUE(contains(r.err, text)) << r.err;
        for (const char* name : {"fleet.log", "fleet.trace", "new", "read.rad"})
            EXPECT_FALSE(fs::exists(dir / name)) << name;
        EXPECT_EQ(locks_left(),
                  held ? std::vector<std::string>{lock_name} : std::vector<std::string>{});
        if (held) fs::remove(dir / ("locks/" + lock_name));
    }
    EXPECT_EQ(r1.received_when_quiet(), "");
    EXPECT_EQ(r2.received_when_quiet(), "");
    termios now{};
    ASSERT_EQ(tcgetattr(r1.slave_fd(), &now), 0);
    EXPECT_EQ(now.c_cflag, r1_before.c_cflag);
    EXPECT_EQ(now.c_lflag, r1_before.c_lflag);
    EXPECT_EQ(cfgetospeed(&now), cfgetospeed(&r1_before));
}

}  // namespace
