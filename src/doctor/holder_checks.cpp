// The lock directory, who holds each port, and the two services that take
// serial ports from programs: brltty and ModemManager.
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "doctor/doctor_checks.h"
#include "platform/serial_lock.h"
#include "platform/text_format.h"

namespace {

constexpr const char* brltty_fix =
    "sudo systemctl disable --now brltty.service brltty-udev.service (or sudo apt remove "
    "brltty when no braille display is used)";
constexpr const char* modem_manager_fix = "sudo systemctl disable --now ModemManager";
constexpr const char* udev_rules_file = "/etc/udev/rules.d/99-qor-serial.rules";

// The lock file's name: the device below /dev with each '/' as '_'.
std::string lock_file(const bench_facts& facts, const serial_device& d) {
    // "/dev/ttyUSB0" gives "LCK..ttyUSB0", and a device in a directory below /dev, "/dev/a/b",
    // gives "LCK..a_b". A path outside /dev falls back to its last part.
    std::string name = d.path.compare(0, 5, "/dev/") == 0 ? d.path.substr(5) : d.name;
    for (char& c : name)
        if (c == '/') c = '_';
    return facts.view.lock_dir + "/LCK.." + name;
}

// Looking for the /proc directory works for processes of other users as well.
bool alive(const bench_facts& facts, int pid) {
    struct stat st {};
    return facts.view.status("/proc/" + std::to_string(pid), st);
}

// The name comes from the processes gathered earlier, so one that started since is given by number
// alone.
std::string process_text(const bench_facts& facts, int pid) {
    std::string name;
    for (const process_seen& p : facts.processes)
        if (p.pid == pid) name = p.name;
    return "process " + std::to_string(pid) + (name.empty() ? "" : " (" + name + ")");
}

// The pointers lead into facts.processes, so the facts must outlive the list. The whole name has
// to match.
std::vector<const process_seen*> named(const bench_facts& facts, const std::string& name) {
    std::vector<const process_seen*> found;
    for (const process_seen& p : facts.processes)
        if (p.name == name) found.push_back(&p);
    return found;
}

std::string numbers_of(const std::vector<const process_seen*>& ps) {
    std::string text;
    for (const process_seen* p : ps) text += (text.empty() ? "" : ", ") + std::to_string(p->pid);
    return (ps.size() == 1 ? "process " : "processes ") + text;
}

// Both sides are full paths, the descriptor's target and the resolved device path. A process whose
// descriptors could not be read has an empty list and counts as not holding it.
bool holds(const process_seen& p, const serial_device& d) {
    for (const std::string& target : p.open)
        if (target == d.path) return true;
    return false;
}

// The device's number as "188:0": sysfs has it for every tty; a real
// device node has it too.
std::string device_number(const bench_facts& facts, const serial_device& d) {
    std::string number = facts.view.first_line("/sys/class/tty/" + d.name + "/dev");
    // The node's own number is used only for a character device, since st_rdev means nothing for
    // other files.
    if (number.empty() && S_ISCHR(d.st.st_mode))
        number = text_format("%u:%u", major(d.st.st_rdev), minor(d.st.st_rdev));
    return number;
}

// The udev rule line that keeps ModemManager off this device.
std::string ignore_rule(const bench_facts& facts, const serial_device& d) {
    // Vendor and product stay the same when the adapter gets another ttyUSB number, so the rule
    // goes on matching; it also covers other adapters of the same kind. The device name is used
    // only when there is no USB device to ask.
    const std::string usb = usb_device_of(facts.view, d);
    if (!usb.empty())
        return "SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"" + facts.view.first_line(usb + "/idVendor") +
               "\", ATTRS{idProduct}==\"" + facts.view.first_line(usb + "/idProduct") +
               "\", ENV{ID_MM_DEVICE_IGNORE}=\"1\"";
    return "SUBSYSTEM==\"tty\", KERNEL==\"" + d.name + "\", ENV{ID_MM_DEVICE_IGNORE}=\"1\"";
}

}  // namespace

// The first obstacle found gives the one line and ends the check, so the tests go from the
// directory being there at all to this user's rights in it. An obstacle is a warning, not a
// failure, because ports can still be held by their exclusive open.
void check_lock_directory(const bench_facts& facts, doctor_findings& out) {
    const std::string& dir = facts.view.lock_dir;
    const std::string made = "sudo install -d -m 1777 " + dir;
    const std::string alone =
        ": ports are held by their exclusive open alone, which terminal programs do not see";
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) {
        out.push_back({"lock-dir", dir, doctor_grade::warn,
                       std::string(errno == ENOENT ? "missing" : std::strerror(errno)) + alone, made});
        return;
    }
    if (!S_ISDIR(st.st_mode)) {
        out.push_back({"lock-dir", dir, doctor_grade::warn, "not a directory" + alone,
                       "remove it, then " + made});
        return;
    }
    struct statvfs fs {};
    // Mode bits can allow writing on a file system mounted read-only, so this must be asked before
    // them. If statvfs itself fails, the check goes on to the mode.
    if (statvfs(dir.c_str(), &fs) == 0 && (fs.f_flag & ST_RDONLY)) {
        out.push_back({"lock-dir", dir, doctor_grade::warn, "on a read-only file system" + alone,
                       "name a writable directory in QOR_LOCK_DIR"});
        return;
    }
    if (!user_may_use(facts, st)) {
        const std::string group = group_name(facts, st.st_gid);
        // Joining the group is offered only when the group may write and is not group 0. A
        // directory with mode 0775 and group 54 gets usermod; one with 0755 gets chmod 1777, whose
        // sticky bit keeps users from removing each other's files.
        out.push_back({"lock-dir", dir, doctor_grade::warn, "this user cannot make lock files in it" + alone,
                       (st.st_mode & 020) && st.st_gid != 0
                           ? "sudo usermod -aG " + group + " $USER, then log out and in again"
                           : "sudo chmod 1777 " + dir});
        return;
    }
    out.push_back({"lock-dir", dir, doctor_grade::ok, "there, and this user can make lock files in it", ""});
}

// Each existing device gets one line, from the strongest evidence down: a lock file that names no
// process or a live one, then open descriptors, then nothing found.
void check_holders(const bench_facts& facts, doctor_findings& out) {
    for (const serial_device& d : facts.devices) {
        if (!d.exists) continue;
        const std::string lock = lock_file(facts, d);
        std::ifstream in(lock, std::ios::binary);
        if (in) {
            // The iterators read the stream's buffer directly and leave the state of the stream
            // alone, so in still tells further down whether the lock file was opened.
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const int owner = serial_lock_owner(bytes.data(), bytes.size());
            if (owner < 0) {
                out.push_back({"holder", d.path, doctor_grade::fail,
                               "its lock file " + lock + " names no process",
                               "rm " + lock + ", once no program uses the port"});
                continue;
            }
            // A dead owner does not settle it: another program may have the port open without a
            // lock file, so the search goes on to the descriptors.
            if (alive(facts, owner)) {
                out.push_back({"holder", d.path, doctor_grade::fail,
                               "held by " + process_text(facts, owner) + " through its lock file " + lock,
                               "end that program first"});
                continue;
            }
        }
        std::string openers;
        for (const process_seen& p : facts.processes)
            if (holds(p, d)) openers += (openers.empty() ? "" : ", ") + process_text(facts, p.pid);
        if (!openers.empty()) {
            out.push_back({"holder", d.path, doctor_grade::fail, "held open by " + openers,
                           "end that program first"});
            continue;
        }
        std::string found = in ? "a stale lock file (its process is gone), taken over at the next open"
                               : "no lock file, and no process seen with it open";
        // The grade stays ok, but the line says how far the search could see, since a hidden
        // process might hold the port.
        if (facts.hidden_processes > 0)
            found += text_format(" (%d processes of other users could not be looked at)",
                                 facts.hidden_processes);
        out.push_back({"holder", d.path, doctor_grade::ok, found, ""});
    }
}

void check_brltty(const bench_facts& facts, doctor_findings& out) {
    const std::vector<const process_seen*> running = named(facts, "brltty");
    if (running.empty()) {
        out.push_back({"brltty", "brltty", doctor_grade::ok, "not running", ""});
        return;
    }
    // This rests on the descriptors that could be read. When brltty runs as another user and its
    // list is hidden, held stays empty and the answer is the warning below.
    std::string held;
    for (const serial_device& d : facts.devices)
        for (const process_seen* p : running)
            if (holds(*p, d)) held += (held.empty() ? "" : ", ") + d.path;
    if (!held.empty())
        out.push_back({"brltty", "brltty", doctor_grade::fail,
                       "running (" + numbers_of(running) + ") and holds " + held,
                       std::string(brltty_fix) + ", then plug the adapter in again"});
    else
        out.push_back({"brltty", "brltty", doctor_grade::warn,
                       "running (" + numbers_of(running) +
                           "); it claims CH340 and CP210x adapters as they are plugged in",
                       brltty_fix});
}

void check_modem_manager(const bench_facts& facts, doctor_findings& out) {
    const std::vector<const process_seen*> running = named(facts, "ModemManager");
    if (running.empty()) {
        out.push_back({"modemmanager", "ModemManager", doctor_grade::ok, "not running", ""});
        return;
    }
    const std::string who = "ModemManager (" + numbers_of(running) + ")";
    // Stays false when no device exists, so that the running service still gets a line of its own
    // at the end.
    bool any = false;
    // Asked once, so that a missing database is told apart from a device whose entry lacks the
    // mark.
    const bool database = facts.view.can_list("/run/udev/data");
    for (const serial_device& d : facts.devices) {
        if (!d.exists) continue;
        any = true;
        const std::string number = device_number(facts, d);
        std::string entry;
        // udev names the entry of a character device "c" and its number, as in "c188:0". Without a
        // database or a number the entry stays empty and the device gets the warning.
        if (database && !number.empty())
            facts.view.read_text("/run/udev/data/c" + number, entry);
        // The added line breaks let the mark match as a whole line even when it is first or last
        // in the entry, and keep a value such as "=10" from matching.
        if (("\n" + entry + "\n").find("\nE:ID_MM_DEVICE_IGNORE=1\n") != std::string::npos) {
            out.push_back({"modemmanager", d.path, doctor_grade::ok,
                           who + " runs, and leaves it alone (ID_MM_DEVICE_IGNORE)", ""});
            continue;
        }
        const std::string why = !database ? "the udev database (/run/udev/data) is not there to tell "
                                            "whether it is ignored"
                                          : "its udev entry has no ID_MM_DEVICE_IGNORE";
        out.push_back({"modemmanager", d.path, doctor_grade::warn,
                       who + " runs and may probe it with AT commands: " + why,
                       std::string(modem_manager_fix) + ", or this line in " + udev_rules_file + ": " +
                           ignore_rule(facts, d) +
                           ", then sudo udevadm control --reload && sudo udevadm trigger"});
    }
    if (!any)
        out.push_back({"modemmanager", "ModemManager", doctor_grade::warn,
                       "running (" + numbers_of(running) + "); it probes new serial ports with AT commands",
                       modem_manager_fix});
}
