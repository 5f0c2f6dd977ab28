// Whether this user can open each port, and the groups that decide it.
#include <algorithm>
#include <set>

#include "doctor/doctor_checks.h"

namespace {

// "crw-rw----", as ls shows a mode.
std::string mode_text(const struct stat& st) {
    // A FIFO, a socket or a block device falls to "-", like a plain file.
    std::string text = S_ISCHR(st.st_mode)   ? "c"
                       : S_ISDIR(st.st_mode) ? "d"
                       : S_ISLNK(st.st_mode) ? "l"
                                             : "-";
    const char* letters = "rwxrwxrwx";
    // The mask starts at the owner's read bit and moves down one bit a turn, so mode 0660 gives
    // "rw-rw----". The set-id and sticky bits are not shown.
    for (int bit = 0; bit < 9; ++bit) text += (st.st_mode & (0400 >> bit)) ? letters[bit] : '-';
    return text;
}

// The primary group comes from the password file and need not list its user among the members, so
// it is tested by number. The name must not be empty: a user without a password entry keeps
// primary at 0 and would otherwise count as a member of group 0.
bool listed(const group_entry& g, const bench_user& u) {
    if (g.gid == u.primary && !u.name.empty()) return true;
    return std::find(g.members.begin(), g.members.end(), u.name) != g.members.end() &&
           !u.name.empty();
}

std::string who(const bench_user& u) {
    return u.name.empty() ? "this user (uid " + std::to_string(u.uid) + ")" : u.name;
}

// Whether joining the device's group would let a user read and write it.
bool group_may_use(const struct stat& st) { return (st.st_mode & 060) == 060; }

// The -a matters: usermod -G without it would replace the user's other groups.
std::string join_group(const std::string& group) {
    return "sudo usermod -aG " + group + " $USER, then log out and in again";
}

std::string log_in_again(const std::string& group) {
    return "log out and in again (or run newgrp " + group + " in this terminal)";
}

}  // namespace

void check_port_access(const bench_facts& facts, doctor_findings& out) {
    if (facts.devices.empty()) {
        out.push_back({"port", "serial ports", doctor_grade::warn,
                       "no serial device found (no ttyS with a UART, no ttyUSB, no ttyACM)",
                       "plug the adapter in; sudo dmesg | tail shows whether the kernel saw it"});
        return;
    }
    for (const serial_device& d : facts.devices) {
        if (!d.exists) {
            out.push_back({"port", d.path, doctor_grade::fail, "no such device",
                           "plug the adapter in, or name the port qor ports lists"});
            // Nothing was found at this path, so its mode and owner say nothing and must not be
            // judged.
            continue;
        }
        const std::string group = group_name(facts, d.st.st_gid);
        const std::string owned = mode_text(d.st) + " " + user_name(facts, d.st.st_uid) + " " + group;
        if (user_may_use(facts, d.st)) {
            out.push_back({"port", d.path, doctor_grade::ok, owned + ", this user can open it", ""});
            continue;
        }
        const group_entry* g = group_of(facts, d.st.st_gid);
        std::string fix;
        // Joining a group helps only when its bits allow both read and write, so this comes before
        // the membership tests. With mode 0640, 0640 & 060 is 040, not 060, and the fix is a udev
        // rule instead.
        if (!group_may_use(d.st) || facts.user.session.count(d.st.st_gid))
            fix = "its group may not read and write it; a udev rule line: KERNEL==\"" + d.name +
                  "\", GROUP=\"dialout\", MODE=\"0660\", then sudo usermod -aG dialout $USER if "
                  "need be";
        else if (g && listed(*g, facts.user))
            fix = log_in_again(group);
        else
            fix = join_group(group);
        out.push_back({"port", d.path, doctor_grade::fail, owned + ", this user cannot open it", fix});
    }
}

void check_groups(const bench_facts& facts, doctor_findings& out) {
    // One line is given per group, however many devices share it. The insert is the last test in
    // the condition below, so a device passed over for its mode does not mark its group as seen,
    // and a later device with mode 0660 still brings the group up.
    std::set<gid_t> seen;
    for (const serial_device& d : facts.devices) {
        // A group that may not read and write its devices opens nothing.
        if (!d.exists || !group_may_use(d.st) || !seen.insert(d.st.st_gid).second) continue;
        const gid_t gid = d.st.st_gid;
        // Whether the group is what stands between this user and a port.
        bool needed = false;
        // The device that brought the group up may be open to this user as its owner while another
        // one of the same group is not, so all are looked at.
        for (const serial_device& o : facts.devices)
            if (o.exists && o.st.st_gid == gid && group_may_use(o.st) && !user_may_use(facts, o.st))
                needed = true;
        const group_entry* g = group_of(facts, gid);
        const std::string name = group_name(facts, gid);
        const std::string user = who(facts.user);
        const doctor_grade grade = needed ? doctor_grade::fail : doctor_grade::ok;
        // The session comes first because it is what the kernel goes by; the group file only tells
        // what a new login would have.
        if (facts.user.session.count(gid))
            out.push_back({"group", name, doctor_grade::ok, user + " is a member in this session", ""});
        else if (g && listed(*g, facts.user))
            out.push_back({"group", name, grade,
                           user + " was added to " + name +
                               " after this session began: the session does not have it yet",
                           needed ? log_in_again(name) : ""});
        else if (!g)
            out.push_back({"group", name, grade,
                           "group " + name + " is not in the group file, and this session does not have it",
                           needed ? "ask the administrator which group may use the serial ports" : ""});
        else
            out.push_back({"group", name, grade,
                           user + " is not a member" +
                               (needed ? "" : " (not needed: this user can open its ports anyway)"),
                           needed ? join_group(name) : ""});
    }
}
