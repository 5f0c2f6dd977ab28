// What the checks are given, gathered once from the system view: the serial
// devices (the same families and order as `qor ports`), the processes and
// what they hold open, and the user running this with its groups as the
// process has them and as the group file says.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "doctor/system_view.h"

struct serial_device {
    std::string path;                  // "/dev/ttyUSB0", as the system names it
    std::string name;                  // "ttyUSB0"
    std::vector<std::string> com;      // the COM names that point here
    std::vector<std::string> by_id;    // its /dev/serial/by-id/ links
    std::vector<std::string> by_path;  // its /dev/serial/by-path/ links
    bool exists = false;
    struct stat st {};
};

struct process_seen {
    int pid = 0;
    std::string name;               // its comm
    std::vector<std::string> open;  // where its descriptors lead
};

struct bench_user {
    uid_t uid = 0;
    std::string name;         // from the password file; empty when it has none
    gid_t primary = 0;        // its group in the password file
    std::set<gid_t> session;  // the groups this process has
};

struct group_entry {
    std::string name;
    gid_t gid = 0;
    std::vector<std::string> members;
};

struct bench_facts {
    system_view view;
    std::vector<serial_device> devices;
    std::vector<process_seen> processes;
    int hidden_processes = 0;  // processes whose descriptors could not be read
    bench_user user;
    std::vector<group_entry> groups;
    std::map<uid_t, std::string> user_names;  // the password file
};

// The serial devices: with no names, every one that exists in the order
// ttyS (those with a UART behind them), ttyUSB, ttyACM by number, then the
// devices of by-id links and of COM1..COM4 outside those families (a ttyS
// with no UART behind it, the default of COM2, stays out); with names (COM1..COM4
// or device paths), those. A name that is neither is put in bad.
std::vector<serial_device> find_serial_devices(const system_view& view,
                                               const std::vector<std::string>& names,
                                               std::vector<std::string>& bad);

// Every process under /proc with its name and open descriptors.
void find_processes(const system_view& view, bench_facts& facts);

// The user of this process (/proc/self/status) and the group and password
// files. False, with why, when what must be read cannot be.
bool find_user(const system_view& view, bench_facts& facts, std::string& why);

// The sysfs directory of the USB device behind a tty (the one with
// idVendor and idProduct: the interface's parent, or the port's
// grandparent), in the view's terms; empty for a device not on USB.
std::string usb_device_of(const system_view& view, const serial_device& d);

// The name of a group or user by number, or the number itself.
std::string group_name(const bench_facts& facts, gid_t gid);
std::string user_name(const bench_facts& facts, uid_t uid);
const group_entry* group_of(const bench_facts& facts, gid_t gid);

// Whether the user may read and write (or, for a directory, make files in)
// what st describes, as the kernel decides: owner, else group, else others;
// root may always.
bool user_may_use(const bench_facts& facts, const struct stat& st);
