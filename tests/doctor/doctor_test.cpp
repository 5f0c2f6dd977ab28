#include "doctor/doctor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>

#include "doctor/bench_tree.h"

namespace {

// Carries the serial number A1B2C3 that ftdi() gives the adapter. The expected text in
// ftdi_names_ok spells this name out again, so the two must be changed together.
constexpr const char* ftdi_by_id = "usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0";
// Has no serial number in it, so two adapters of this model would get the same name and only one
// link can exist.
constexpr const char* pl2303_by_id = "usb-Prolific_Technology_Inc._USB-Serial_Controller-if00-port0";

// The socket 1-2 has to agree with the 0:2 in the by-path name. The device gets mode 0660, so tech
// can open it only through the dialout group.
void ftdi(bench_tree& t) {
    t.adapter("ttyUSB0", 0, "0403", "6001", "FT232R USB UART", "A1B2C3", "1-2", ftdi_by_id,
              "pci-0000:00:14.0-usb-0:2:1.0-port0");
}

// An empty serial makes adapter() write no serial file. One such adapter alone still has a by-id
// name of its own and brings no warning.
void ch340(bench_tree& t) {
    t.adapter("ttyUSB0", 0, "1a86", "7523", "USB Serial", "", "1-3", "usb-1a86_USB_Serial-if00-port0",
              "pci-0000:00:14.0-usb-0:3:1.0-port0");
}

// In dialout both in the running session and in the group file; the cases below set the two apart.
void member(bench_tree& t) { t.user(true, true); }

// A healthy bench: tech in dialout, one FTDI adapter with its names.
void healthy(bench_tree& t) {
    member(t);
    ftdi(t);
}

// These strings must stay above the cases array: objects at namespace scope in one file are
// constructed in the order they are written, and the array joins them while it is being built.
const std::string ftdi_ok =
    "ok    port /dev/ttyUSB0: -rw-rw---- owner dialout, this user can open it\n"
    "ok    group dialout: tech is a member in this session\n";
// LOCKS is replaced by the tree's real lock directory in with_places, as that path differs from
// one tree to the next.
const std::string lock_ok = "ok    lock-dir LOCKS: there, and this user can make lock files in it\n";
const std::string free_ok = "ok    holder /dev/ttyUSB0: no lock file, and no process seen with it open\n";
// Fits only when both services are absent. A case that runs one of them writes out the other's
// line itself.
const std::string services_ok = "ok    brltty: not running\nok    ModemManager: not running\n";
const std::string ftdi_names_ok =
    "ok    by-id /dev/ttyUSB0: /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0\n"
    "ok    usb /dev/ttyUSB0: USB 0403:6001 FT232R USB UART, FTDI FT232R\n";
// The advice when the group file does not list the user. When it does, but the session started
// before, relog_fix is expected instead.
const std::string join_fix = "sudo usermod -aG dialout $USER, then log out and in again";
const std::string relog_fix = "log out and in again (or run newgrp dialout in this terminal)";
// The vendor and product numbers are those ftdi() writes, since the doctor fills them in from the
// adapter it found.
const std::string mm_rule =
    "sudo systemctl disable --now ModemManager, or this line in "
    "/etc/udev/rules.d/99-qor-serial.rules: SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"0403\", "
    "ATTRS{idProduct}==\"6001\", ENV{ID_MM_DEVICE_IGNORE}=\"1\", then sudo udevadm control "
    "--reload && sudo udevadm trigger";
const std::string brltty_fix =
    "sudo systemctl disable --now brltty.service brltty-udev.service (or sudo apt remove brltty "
    "when no braille display is used)";

// One bench and the complete report expected for it. Comparing the full text also catches a
// finding that should not be there.
struct bench_case {
    const char* name;
    // Gets a tree that has only the empty directories, so it must add the user files and whatever
    // adapters, processes or locks the case needs.
    std::function<void(bench_tree&)> build;
    std::string lines;  // LOCKS stands for the lock directory
    // In these cases 0 means every line is ok, and a single warn or fail line makes it 1. Status 2
    // is for trouble and bad port names, tested further down.
    int status;
};

const bench_case cases[] = {
    {"healthy bench", healthy, ftdi_ok + lock_ok + free_ok + services_ok + ftdi_names_ok, 0},
    {"user not in the group",
     [](bench_tree& t) {
         t.user(false, false);
         ftdi(t);
     },
     "fail  port /dev/ttyUSB0: -rw-rw---- owner dialout, this user cannot open it; fix: " + join_fix +
         "\nfail  group dialout: tech is not a member; fix: " + join_fix + "\n" + lock_ok + free_ok +
         services_ok + ftdi_names_ok,
     1},
    {"added to the group, not logged in again",
     [](bench_tree& t) {
         // The group file lists tech but the process status does not show the group. Access goes
         // by the session, so the port still fails, and only the advice changes.
         t.user(false, true);
         ftdi(t);
     },
     "fail  port /dev/ttyUSB0: -rw-rw---- owner dialout, this user cannot open it; fix: " + relog_fix +
         "\nfail  group dialout: tech was added to dialout after this session began: the session "
         "does not have it yet; fix: " + relog_fix + "\n" + lock_ok + free_ok + services_ok +
         ftdi_names_ok,
     1},
    {"not in the group, but the port is open to all",
     [](bench_tree& t) {
         t.user(false, false);
         ftdi(t);
         // Has to come after ftdi(), which sets 0660. With the port open to others, not being in
         // the group is reported as ok.
         chmod((t / "dev/ttyUSB0").c_str(), 0666);
     },
     "ok    port /dev/ttyUSB0: -rw-rw-rw- owner dialout, this user can open it\n"
     "ok    group dialout: tech is not a member (not needed: this user can open its ports "
     "anyway)\n" + lock_ok + free_ok + services_ok + ftdi_names_ok,
     0},
    {"a port only its owner may use",
     [](bench_tree& t) {
         t.user(false, false);
         ftdi(t);
         // With no group access, joining dialout would not help, so the report has no group line
         // and the advice starts with a udev rule that changes the mode.
         chmod((t / "dev/ttyUSB0").c_str(), 0600);
     },
     "fail  port /dev/ttyUSB0: -rw------- owner dialout, this user cannot open it; fix: its group "
     "may not read and write it; a udev rule line: KERNEL==\"ttyUSB0\", GROUP=\"dialout\", "
     "MODE=\"0660\", then sudo usermod -aG dialout $USER if need be\n" + lock_ok + free_ok +
         services_ok + ftdi_names_ok,
     1},
    {"ModemManager running",
     [](bench_tree& t) {
         healthy(t);
         t.process(812, "ModemManager");
         // The file name is the device number: ftdi() uses minor 0, which adapter() writes as
         // 188:0. The entry exists but lacks the ignore mark, so the warning comes from the
         // missing property and not from a missing file.
         t.write("run/udev/data/c188:0", "S:serial/by-id/x\nE:ID_VENDOR=FTDI\n");
     },
     ftdi_ok + lock_ok + free_ok +
         "ok    brltty: not running\n"
         "warn  modemmanager /dev/ttyUSB0: ModemManager (process 812) runs and may probe it with AT "
         "commands: its udev entry has no ID_MM_DEVICE_IGNORE; fix: " + mm_rule + "\n" + ftdi_names_ok,
     1},
    {"ModemManager running, told to leave the port alone",
     [](bench_tree& t) {
         healthy(t);
         t.process(812, "ModemManager");
         // The mark stands on a last line without a newline, which must be read like any other
         // line.
         t.write("run/udev/data/c188:0", "E:ID_VENDOR=FTDI\nE:ID_MM_DEVICE_IGNORE=1");
     },
     ftdi_ok + lock_ok + free_ok +
         "ok    brltty: not running\n"
         "ok    modemmanager /dev/ttyUSB0: ModemManager (process 812) runs, and leaves it alone "
         "(ID_MM_DEVICE_IGNORE)\n" + ftdi_names_ok,
     0},
    {"brltty holding a CH340",
     [](bench_tree& t) {
         member(t);
         ch340(t);
         // The port is the second open descriptor, so the search has to go past /dev/null. The
         // link text is the plain device name without the tree's root, as /proc would show it. The
         // one process brings two findings, as holder and as brltty.
         t.process(321, "brltty", {"/dev/null", "/dev/ttyUSB0"});
     },
     "ok    port /dev/ttyUSB0: -rw-rw---- owner dialout, this user can open it\n"
     "ok    group dialout: tech is a member in this session\n" + lock_ok +
         "fail  holder /dev/ttyUSB0: held open by process 321 (brltty); fix: end that program first\n"
         "fail  brltty: running (process 321) and holds /dev/ttyUSB0; fix: " + brltty_fix +
         ", then plug the adapter in again\n"
         "ok    ModemManager: not running\n"
         "ok    by-id /dev/ttyUSB0: /dev/serial/by-id/usb-1a86_USB_Serial-if00-port0\n"
         "ok    usb /dev/ttyUSB0: USB 1a86:7523 USB Serial, WCH CH340\n",
     1},
    {"brltty running, holding nothing",
     [](bench_tree& t) {
         healthy(t);
         t.process(321, "brltty");
     },
     ftdi_ok + lock_ok + free_ok +
         "warn  brltty: running (process 321); it claims CH340 and CP210x adapters as they are "
         "plugged in; fix: " + brltty_fix + "\nok    ModemManager: not running\n" + ftdi_names_ok,
     1},
    {"two adapters without serial numbers share a by-id name",
     [](bench_tree& t) {
         member(t);
         // Has no by-id link but a by-path name, so the advice can point to that name.
         t.adapter("ttyUSB0", 0, "067b", "2303", "USB-Serial Controller", "", "1-1", "",
                   "pci-0000:00:14.0-usb-0:1:1.0-port0");
         // Holds the shared by-id link but has no by-path name, so the advice falls back to a udev
         // rule built from the socket 1-2.
         t.adapter("ttyUSB1", 1, "067b", "2303", "USB-Serial Controller", "", "1-2", pl2303_by_id, "");
     },
     "ok    port /dev/ttyUSB0: -rw-rw---- owner dialout, this user can open it\n"
     "ok    port /dev/ttyUSB1: -rw-rw---- owner dialout, this user can open it\n"
     "ok    group dialout: tech is a member in this session\n" + lock_ok + free_ok +
         "ok    holder /dev/ttyUSB1: no lock file, and no process seen with it open\n" + services_ok +
         "warn  by-id /dev/ttyUSB0: its by-id name is one name for it and /dev/ttyUSB1 (adapters "
         "without a serial number), and leads to whichever was plugged in last; fix: name it by "
         "its USB socket: /dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0\n"
         "warn  by-id /dev/ttyUSB1: /dev/serial/by-id/" + pl2303_by_id +
         " is one name for it and /dev/ttyUSB0 (adapters without a serial number), and leads to "
         "whichever was plugged in last; fix: a udev rule line to name it by its USB socket: "
         "SUBSYSTEM==\"tty\", KERNELS==\"1-2\", SYMLINK+=\"qor-ttyUSB1\"\n"
         "ok    usb /dev/ttyUSB0: USB 067b:2303 USB-Serial Controller, Prolific PL2303 (or one of "
         "its clones)\n"
         "ok    usb /dev/ttyUSB1: USB 067b:2303 USB-Serial Controller, Prolific PL2303 (or one of "
         "its clones)\n",
     1},
    {"an adapter without a by-id name",
     [](bench_tree& t) {
         member(t);
         // Has a serial number but no by-id link, and no other adapter to share one with, so the
         // warning is about the missing name and not about a shared one.
         t.adapter("ttyUSB0", 0, "10c4", "ea60", "CP2102 USB to UART Bridge Controller", "0001", "1-4",
                   "", "pci-0000:00:14.0-usb-0:4:1.0-port0");
     },
     "ok    port /dev/ttyUSB0: -rw-rw---- owner dialout, this user can open it\n"
     "ok    group dialout: tech is a member in this session\n" + lock_ok + free_ok + services_ok +
         "warn  by-id /dev/ttyUSB0: no /dev/serial/by-id name: its ttyUSB number may change when it "
         "is plugged in again; fix: name it by its USB socket: "
         "/dev/serial/by-path/pci-0000:00:14.0-usb-0:4:1.0-port0\n"
         "ok    usb /dev/ttyUSB0: USB 10c4:ea60 CP2102 USB to UART Bridge Controller, Silicon Labs "
         "CP210x\n",
     1},
    {"an unwritable lock directory",
     [](bench_tree& t) {
         healthy(t);
         // Read and search rights remain, so existing lock files can still be looked for and the
         // holder line stays ok.
         chmod(t.locks().c_str(), 0555);
     },
     ftdi_ok +
         "warn  lock-dir LOCKS: this user cannot make lock files in it: ports are held by their "
         "exclusive open alone, which terminal programs do not see; fix: sudo chmod 1777 LOCKS\n" +
         free_ok + services_ok + ftdi_names_ok,
     1},
    {"a port held by another process's lock",
     [](bench_tree& t) {
         healthy(t);
         // The process has no device open, so the finding can come only from the lock file below.
         t.process(4321, "picocom");
         t.write("locks/LCK..ttyUSB0", "      4321\n");
     },
     ftdi_ok + lock_ok +
         "fail  holder /dev/ttyUSB0: held by process 4321 (picocom) through its lock file "
         "LOCKS/LCK..ttyUSB0; fix: end that program first\n" + services_ok + ftdi_names_ok,
     1},
    {"a stale lock",
     [](bench_tree& t) {
         healthy(t);
         // The same lock as in the case before, but with no directory for process 4321 in the
         // tree, and that alone makes it stale.
         t.write("locks/LCK..ttyUSB0", "      4321\n");
     },
     ftdi_ok + lock_ok +
         "ok    holder /dev/ttyUSB0: a stale lock file (its process is gone), taken over at the next "
         "open\n" + services_ok + ftdi_names_ok,
     0},
    {"a lock file that names no process",
     [](bench_tree& t) {
         healthy(t);
         // Without a process number the doctor cannot tell whether the lock is stale, so it counts
         // as held and the advice is to remove it by hand.
         t.write("locks/LCK..ttyUSB0", "in use\n");
     },
     ftdi_ok + lock_ok +
         "fail  holder /dev/ttyUSB0: its lock file LOCKS/LCK..ttyUSB0 names no process; fix: rm "
         "LOCKS/LCK..ttyUSB0, once no program uses the port\n" + services_ok + ftdi_names_ok,
     1},
    {"no serial device",
     member,
     "warn  port serial ports: no serial device found (no ttyS with a UART, no ttyUSB, no ttyACM); "
     "fix: plug the adapter in; sudo dmesg | tail shows whether the kernel saw it\n" + lock_ok +
         services_ok,
     1},
};

// Each search starts again from the beginning, so the loop ends only because the directory put in
// does not itself contain LOCKS in capitals.
std::string with_places(std::string text, const bench_tree& t) {
    for (std::size_t at; (at = text.find("LOCKS")) != std::string::npos;)
        text.replace(at, 5, t.locks());
    return text;
}

// Covers the findings alone; trouble and bad_names are separate members that the tests check on
// their own.
std::string lines_of(const doctor_answer& a) {
    std::string text;
    for (const doctor_finding& f : a.findings) text += doctor_text_line(f);
    return text;
}

// The lock directory is given as a full path inside the tree, not relative to the root. The tree
// has to outlive the doctor's run, which reads its files.
system_view view_of(const bench_tree& t) {
    system_view view;
    view.root = t.root();
    view.lock_dir = t.locks();
    return view;
}

TEST(Doctor, TellsEachBenchWhatIsWrongAndWhatToDo) {
    for (const bench_case& c : cases) {
        SCOPED_TRACE(c.name);
        bench_tree t;
        c.build(t);
        // An empty list of names means every port the doctor finds.
        const doctor_answer a = run_doctor(view_of(t), {});
        EXPECT_EQ(lines_of(a), with_places(c.lines, t));
        EXPECT_EQ(doctor_status(a), c.status);
        EXPECT_TRUE(a.trouble.empty());
    }
}

TEST(Doctor, ChecksOnlyThePortsNamedAndTellsOneThatIsNotThere) {
    bench_tree t;
    healthy(t);
    t.adapter("ttyACM0", 1, "2341", "0043", "Uno", "7", "1-5", "usb-Arduino_Uno_7-if00", "");
    // COM4 is led through this variable to a by-id link, and the link to ttyACM0 in the tree,
    // which is the name the report uses.
    setenv("QOR_COM4", "/dev/serial/by-id/usb-Arduino_Uno_7-if00", 1);
    // The healthy bench's ttyUSB0 is not named, so it must not show up. The missing ttyUSB9 gets
    // its port line and nothing about holder, by-id or USB.
    const doctor_answer a = run_doctor(view_of(t), {"COM4", "/dev/ttyUSB9"});
    // The tests share one process, so the variable would otherwise still be set in later ones.
    unsetenv("QOR_COM4");
    EXPECT_EQ(lines_of(a), with_places(
                               "ok    port /dev/ttyACM0: -rw-rw---- owner dialout, this user can open it\n"
                               "fail  port /dev/ttyUSB9: no such device; fix: plug the adapter in, or "
                               "name the port qor ports lists\n"
                               "ok    group dialout: tech is a member in this session\n" +
                                   lock_ok +
                                   "ok    holder /dev/ttyACM0: no lock file, and no process seen "
                                   "with it open\n" +
                                   services_ok +
                                   "ok    by-id /dev/ttyACM0: /dev/serial/by-id/usb-Arduino_Uno_7-if00\n"
                                   "ok    usb /dev/ttyACM0: USB 2341:0043 Uno, a chip not known here\n",
                               t));
    // A well-formed name without a device is a finding and gives 1, unlike a bad name, which gives
    // 2.
    EXPECT_EQ(doctor_status(a), 1);
}

TEST(Doctor, ListsUartsThenAdaptersByNumberAsThePortsCommandDoes) {
    bench_tree t;
    member(t);
    // ttyX fits none of the known kinds and must be left out. ttyUSB10 comes before ttyUSB2 here
    // and would in a plain text sort too, so the expected order shows that numbers are compared as
    // numbers.
    for (const char* name : {"ttyS0", "ttyS1", "ttyS10", "ttyACM0", "ttyUSB10", "ttyUSB2", "ttyX"}) {
        t.write(std::string("dev/") + name, "");
        chmod((t / (std::string("dev/") + name)).c_str(), 0660);
    }
    // ttyS0 has a UART, ttyS1 only the placeholder, ttyS10 a kernel
    // without the type file.
    t.make_dirs("sys/class/tty/ttyS0");
    t.write("sys/class/tty/ttyS0/type", "4\n");
    t.make_dirs("sys/class/tty/ttyS1");
    t.write("sys/class/tty/ttyS1/type", "0\n");
    t.make_dirs("sys/class/tty/ttyS10/device");
    std::string order;
    for (const doctor_finding& f : run_doctor(view_of(t), {}).findings)
        if (f.check == "port") order += f.subject + " ";
    EXPECT_EQ(order, "/dev/ttyS0 /dev/ttyS10 /dev/ttyUSB2 /dev/ttyUSB10 /dev/ttyACM0 ");
}

TEST(Doctor, KeepsControlCharactersFromOutsideOffTheTerminal) {
    bench_tree t;
    healthy(t);
    // Overwrites the product text ftdi() wrote, so it must follow healthy(). The escape and bell
    // characters would set a terminal's title; each is to come out as a question mark while the
    // printable rest stays.
    t.write("sys/devices/pci0000:00/usb1/1-2/product", "\x1b]0;owned\x07UART\n");
    t.process(4321, "pico\x1b[2Jcom", {"/dev/ttyUSB0"});
    const std::string text = lines_of(run_doctor(view_of(t), {}));
    EXPECT_NE(text.find("held open by process 4321 (pico?[2Jcom)"), std::string::npos) << text;
    EXPECT_NE(text.find("USB 0403:6001 ?]0;owned?UART, FTDI FT232R"), std::string::npos) << text;
}

TEST(Doctor, IsTroubleWhenWhatMustBeReadCannotBe) {
    struct trouble_case {
        const char* name;
        // Runs after healthy(), because it deletes files that healthy() creates.
        std::function<void(bench_tree&)> spoil;
        std::string thing;
    };
    const trouble_case troubles[] = {
        {"no process status", [](bench_tree& t) { unlink((t / "proc/self/status").c_str()); }, "doctor"},
        {"no group file", [](bench_tree& t) { unlink((t / "etc/group").c_str()); }, "doctor"},
    };
    for (const trouble_case& c : troubles) {
        SCOPED_TRACE(c.name);
        bench_tree t;
        healthy(t);
        c.spoil(t);
        const doctor_answer a = run_doctor(view_of(t), {});
        // Fatal on failure, because the next line reads the first entry.
        ASSERT_EQ(a.trouble.size(), 1u);
        EXPECT_EQ(a.trouble[0].first, c.thing);
        EXPECT_EQ(doctor_status(a), 2);
    }
    system_view nowhere;
    // A root that does not exist must end as trouble, not as a bench without ports, which would
    // give 1.
    nowhere.root = "/nonexistent/stand-in";
    EXPECT_EQ(doctor_status(run_doctor(nowhere, {})), 2);
    bench_tree t;
    healthy(t);
    // The device exists in this tree, yet the bare name is refused: the earlier test shows a full
    // /dev path and a COM name being accepted.
    const doctor_answer bad = run_doctor(view_of(t), {"ttyUSB0"});
    EXPECT_EQ(bad.bad_names, std::vector<std::string>{"ttyUSB0"});
    EXPECT_EQ(doctor_status(bad), 2);
}

}  // namespace
