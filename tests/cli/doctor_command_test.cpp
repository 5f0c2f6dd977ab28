// `qor doctor` through the real binary, on stand-in trees named by
// QOR_SYSROOT.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>

#include "cli/run_qor.h"
#include "doctor/bench_tree.h"

namespace {

// SetUp saves and clears these variables and TearDown puts them back, so settings of the machine
// that runs the tests cannot change what doctor reports.
constexpr const char* environment_names[] = {"QOR_SYSROOT", "QOR_LOCK_DIR", "QOR_COM1",
                                             "QOR_COM2",    "QOR_COM3",     "QOR_COM4"};

class DoctorCommand : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : environment_names) {
            const char* v = std::getenv(name);
            // The value is copied into a string before unsetenv, since the pointer from getenv
            // need not outlive a change to the environment. A variable that was not set is kept as
            // nullopt, apart from one set to an empty string.
            saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
            unsetenv(name);
        }
        // These must come after the loop, which would clear them again. They point the program at
        // the tree instead of the real system.
        setenv("QOR_SYSROOT", tree.root().c_str(), 1);
        setenv("QOR_LOCK_DIR", tree.locks().c_str(), 1);
        // Both flags true is the healthy case. With the first one false, as in the JSON test, the
        // group check's fix is to log out and in again.
        tree.user(true, true);
        tree.adapter("ttyUSB0", 0, "0403", "6001", "FT232R USB UART", "A1B2C3", "1-2",
                     "usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0", "pci-0000:00:14.0-usb-0:2:1.0-port0");
    }
    void TearDown() override {
        // Sets back what was there and removes what was not, so that no later test in this process
        // inherits the tree's paths.
        for (const auto& [name, value] : saved_)
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
    }

    qor_run doctor(const std::vector<std::string>& args = {}) {
        std::vector<std::string> all{"doctor"};
        all.insert(all.end(), args.begin(), args.end());
        return run_qor(all, tree.root());
    }

    bench_tree tree;

  private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Every name under the tree with its mode and, for a file, its bytes; for
// a link, where it leads.
std::string snapshot(const std::string& dir) {
    std::string text;
    DIR* d = opendir(dir.c_str());
    // A directory that cannot be opened adds no text of its own; its mode line, written by the
    // caller, still stands.
    if (!d) return text;
    std::vector<std::string> names;
    while (dirent* e = readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
    closedir(d);
    // readdir gives names in no fixed order, so without the sort two snapshots of an unchanged
    // tree could differ.
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
        const std::string path = dir + "/" + n;
        struct stat st {};
        // lstat describes a link itself instead of what it points to, so the recursion below never
        // follows a link out of the tree or round in a circle. st_mode holds the file type as well
        // as the permissions, so a change in either one shows.
        lstat(path.c_str(), &st);
        text += path + " " + std::to_string(st.st_mode) + "\n";
        if (S_ISDIR(st.st_mode)) {
            text += snapshot(path);
        } else if (S_ISREG(st.st_mode)) {
            std::ifstream in(path);
            std::stringstream bytes;
            bytes << in.rdbuf();
            text += bytes.str() + "\n";
        }
    }
    return text;
}

TEST_F(DoctorCommand, AHealthyBenchIsAllOk) {
    const qor_run r = doctor();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // With no --port the one adapter in the tree, /dev/ttyUSB0, is checked. The eight lines come
    // in a fixed order, and the JSON test finds its objects by the same positions.
    EXPECT_EQ(r.out,
              "ok    port /dev/ttyUSB0: -rw-rw---- owner dialout, this user can open it\n"
              "ok    group dialout: tech is a member in this session\n"
              "ok    lock-dir " + tree.locks() + ": there, and this user can make lock files in it\n"
              "ok    holder /dev/ttyUSB0: no lock file, and no process seen with it open\n"
              "ok    brltty: not running\n"
              "ok    ModemManager: not running\n"
              "ok    by-id /dev/ttyUSB0: /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0\n"
              "ok    usb /dev/ttyUSB0: USB 0403:6001 FT232R USB UART, FTDI FT232R\n");
}

TEST_F(DoctorCommand, JsonGivesOneObjectPerCheckWithTheFix) {
    // Two things are spoiled: a running ModemManager gives a warning, and a session outside the
    // group makes the port check fail. COM3 leads to /dev/ttyUSB0, as the subject below shows.
    tree.process(812, "ModemManager");
    tree.user(false, true);
    const qor_run r = doctor({"--json", "--port", "COM3"});
    EXPECT_EQ(r.status, 1) << r.err;
    std::istringstream lines(r.out);
    std::string line;
    std::vector<nlohmann::json> found;
    while (std::getline(lines, line)) found.push_back(nlohmann::json::parse(line));
    // An ASSERT, because the lines below index up to found[7]. A line that is not JSON has already
    // ended the test, since parse throws.
    ASSERT_EQ(found.size(), 8u) << r.out;
    EXPECT_EQ(found[0]["check"], "port");
    EXPECT_EQ(found[0]["subject"], "/dev/ttyUSB0");
    EXPECT_EQ(found[0]["status"], "fail");
    EXPECT_EQ(found[1]["check"], "group");
    EXPECT_EQ(found[1]["fix"], "log out and in again (or run newgrp dialout in this terminal)");
    EXPECT_EQ(found[5]["check"], "modemmanager");
    EXPECT_EQ(found[5]["status"], "warn");
    EXPECT_NE(found[5]["fix"].get<std::string>().find("ENV{ID_MM_DEVICE_IGNORE}=\"1\""),
              std::string::npos);
    // A check that passed still carries a fix, as an empty string, so a reader of the output can
    // count on the key.
    EXPECT_EQ(found[7]["status"], "ok");
    EXPECT_EQ(found[7]["fix"], "");
}

TEST_F(DoctorCommand, ChangesNothingItLooksAt) {
    // A tree with plenty to tidy up: a lock file holding a process number, one holding garbage, a
    // brltty on the port and a port closed to its group. doctor has to report on these and leave
    // them alone.
    tree.write("locks/LCK..ttyUSB0", "      9999\n");
    tree.write("locks/LCK..ttyS0", "garbage");
    tree.process(321, "brltty", {"/dev/ttyUSB0"});
    chmod((tree / "dev/ttyUSB0").c_str(), 0600);
    // Taken after the last change to the tree, so a difference at the end can come from the doctor
    // run alone.
    const std::string before = snapshot(tree.root());
    const qor_run r = doctor();
    EXPECT_EQ(r.status, 1) << r.err;
    // Shows that the run did get as far as finding trouble; a run that stopped early would leave
    // the tree unchanged too.
    EXPECT_NE(r.out.find("fail  brltty: running (process 321) and holds /dev/ttyUSB0"), std::string::npos)
        << r.out;
    EXPECT_EQ(snapshot(tree.root()), before);
}

TEST_F(DoctorCommand, RefusesWhatItCannotCheck) {
    struct refusal {
        const char* name;
        std::vector<std::string> args;
        std::string root;  // QOR_SYSROOT; empty: the tree
        std::string err;
    };
    // The row without a group file has to stay last: its unlink is not undone, so a row after it
    // would run on a tree with no group file. A root of "-" marks that row and is never passed on
    // as a path.
    const refusal refusals[] = {
        {"a bare port name", {"--port", "ttyUSB0"}, "",
         "qor: doctor: --port ttyUSB0: not a port; name COM1 to COM4 or a device path\n"},
        {"a root that is not there", {}, "/nonexistent/stand-in",
         "qor: /nonexistent/stand-in: not a directory\n"},
        {"no group file", {"--port", "COM3"}, "-", "qor: doctor: " + tree.root() + "/etc/group: cannot be read\n"},
    };
    for (const refusal& c : refusals) {
        SCOPED_TRACE(c.name);
        if (c.root == "-") unlink((tree / "etc/group").c_str());
        if (!c.root.empty() && c.root != "-") setenv("QOR_SYSROOT", c.root.c_str(), 1);
        const qor_run r = doctor(c.args);
        // Back to the tree for the next row, whether or not this one changed the root.
        setenv("QOR_SYSROOT", tree.root().c_str(), 1);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, c.err);
    }
}

TEST_F(DoctorCommand, HelpGivesAnExample) {
    const qor_run r = doctor({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("qor doctor --port COM3"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("QOR_SYSROOT"), std::string::npos);
}

}  // namespace
