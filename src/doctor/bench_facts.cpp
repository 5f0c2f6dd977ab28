/*
 * Collects the facts the checks judge: serial devices, running processes, and the user with its
 * groups. Each is read through the system view, so paths in the results are the view's own, and
 * devices are matched by resolved path whether they came from a scan, a link or a COM name. The
 * device list is completed first and only then given its COM and link names. The lookups at the
 * end work on the filled facts: they turn numbers into names, decide access from mode bits and
 * find the USB device behind a tty.
 */
#include "doctor/bench_facts.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <sstream>
#include <tuple>
#include <utility>

#include "platform/serial_port.h"

namespace {

// The device families, in the order `qor ports` lists them.
struct family {
    const char* prefix;
    bool uart_only;  // ttyS: only those with a UART behind them
};
// The position here is the first sort key in add_families, so changing the order of the entries
// changes the order of the answer.
constexpr family families[] = {{"ttyS", true}, {"ttyUSB", false}, {"ttyACM", false}};

constexpr const char* by_id_dir = "/dev/serial/by-id";
constexpr const char* by_path_dir = "/dev/serial/by-path";

// Empty text and signs are refused, so what passes can go to strtol or strtoul without a further
// check of its form.
bool all_digits(const std::string& s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

// The number after the prefix, or -1 when the rest is not all digits.
long number_after(const std::string& name, const std::string& prefix) {
    // The bare prefix is refused too. "ttyS10" gives 10 for "ttyS", while "ttySAC0" leaves "AC0"
    // and gives -1.
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return -1;
    const std::string rest = name.substr(prefix.size());
    return all_digits(rest) ? std::strtol(rest.c_str(), nullptr, 10) : -1;
}

// A ttyS name stands for a UART when the kernel knows its type (0 is the
// placeholder of a port with nothing behind it); kernels without the type
// file show a device link only for real ports.
bool is_uart(const system_view& view, const std::string& name) {
    const std::string sys = "/sys/class/tty/" + name;
    struct stat st {};
    if (view.status(sys + "/type", st)) {
        const std::string type = view.first_line(sys + "/type");
        // A type file that reads as empty counts as no UART.
        return !type.empty() && type != "0";
    }
    return view.status(sys + "/device", st);
}

std::string base_name(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool family_name(const std::string& name) {
    for (const family& f : families)
        if (number_after(name, f.prefix) >= 0) return true;
    return false;
}

// Gives the entry for a path, adding it at the first call, so a device reached in several ways is
// listed once. A path that does not exist is added as well, with exists false, so a named port can
// be reported missing. The reference holds only until the next device is added, as the vector may
// move its entries.
serial_device& device_for(std::vector<serial_device>& devices, const system_view& view,
                          const std::string& path) {
    for (serial_device& d : devices)
        if (d.path == path) return d;
    serial_device d;
    d.path = path;
    d.name = base_name(path);
    d.exists = view.status(path, d.st);
    devices.push_back(d);
    return devices.back();
}

// The family's devices by family, then by number: ttyS2 before ttyS10.
void add_families(std::vector<serial_device>& devices, const system_view& view) {
    // Tuples compare field by field, and the number is kept as a number: as text, "ttyS10" would
    // sort before "ttyS2".
    std::vector<std::tuple<std::size_t, long, std::string>> found;  // family, number, name
    for (const std::string& name : view.names("/dev"))
        for (std::size_t f = 0; f < std::size(families); ++f) {
            const long n = number_after(name, families[f].prefix);
            if (n >= 0 && (!families[f].uart_only || is_uart(view, name))) found.emplace_back(f, n, name);
        }
    std::sort(found.begin(), found.end());
    for (const auto& [f, n, name] : found) device_for(devices, view, "/dev/" + name);
}

// The links of one /dev/serial directory, on the devices they lead to.
void add_links(std::vector<serial_device>& devices, const system_view& view, const char* dir,
               std::vector<std::string> serial_device::*links) {
    // The link itself is stored, but its resolved target is what is compared. A link that leads to
    // no listed device is dropped.
    for (const std::string& link : view.names(dir)) {
        const std::string path = std::string(dir) + "/" + link;
        const std::string target = view.resolved(path);
        for (serial_device& d : devices)
            if (d.path == target) (d.*links).push_back(path);
    }
}

std::vector<std::string> fields_of(const std::string& line, char separator) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    std::string f;
    while (std::getline(in, f, separator)) fields.push_back(f);
    // getline gives no last field when the line ends in the separator. "dialout:x:20:" would yield
    // three fields, and find_user, which wants four, would drop every group with an empty member
    // list.
    if (!line.empty() && line.back() == separator) fields.emplace_back();
    return fields;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// The numbers after "Key:" in /proc/self/status.
std::vector<long> status_numbers(const std::string& status, const std::string& key) {
    std::vector<long> numbers;
    for (const std::string& line : lines_of(status)) {
        // The colon is part of the comparison, so a longer key that starts the same does not
        // match.
        if (line.compare(0, key.size() + 1, key + ":") != 0) continue;
        std::stringstream in(line.substr(key.size() + 1));
        long n = 0;
        while (in >> n) numbers.push_back(n);
    }
    return numbers;
}

}  // namespace

std::vector<serial_device> find_serial_devices(const system_view& view,
                                               const std::vector<std::string>& names,
                                               std::vector<std::string>& bad) {
    std::vector<serial_device> devices;
    if (names.empty()) {
        add_families(devices, view);
        // Links and COM names lead to more devices, but a family's name
        // the scan left out (a ttyS with no UART) stays out.
        std::vector<std::string> more;
        // Targets are gathered first and judged together below, where the same device may turn up
        // from both a link and a COM name.
        for (const std::string& link : view.names(by_id_dir))
            more.push_back(view.resolved(std::string(by_id_dir) + "/" + link));
        for (int n = 0; n < 4; ++n)
            if (const char* path = serial_device_path(n)) more.push_back(view.resolved(path));
        for (const std::string& target : more) {
            // A dangling link or a COM name with no device fails the status call, so a scan does
            // not report it as missing.
            struct stat st {};
            if (view.status(target, st) && !family_name(base_name(target)))
                device_for(devices, view, target);
        }
    } else {
        for (const std::string& name : names) {
            // A COM name is tried first, then anything with a slash is taken as a path. A bare
            // "ttyUSB0" is neither and goes to bad.
            const int n = serial_port_number(name.c_str());
            const char* path = n >= 0 ? serial_device_path(n) : nullptr;
            if (path)
                device_for(devices, view, view.resolved(path));
            else if (name.find('/') != std::string::npos)
                device_for(devices, view, view.resolved(name));
            else
                bad.push_back(name);
        }
    }
    // This waits until the list is complete, so a port named by its path gets its COM names too.
    // The index starts at 0, so index 0 is COM1.
    for (int n = 0; n < 4; ++n) {
        const char* path = serial_device_path(n);
        if (!path) continue;
        const std::string target = view.resolved(path);
        for (serial_device& d : devices)
            if (d.path == target) d.com.push_back("COM" + std::to_string(n + 1));
    }
    add_links(devices, view, by_id_dir, &serial_device::by_id);
    add_links(devices, view, by_path_dir, &serial_device::by_path);
    return devices;
}

void find_processes(const system_view& view, bench_facts& facts) {
    for (const std::string& pid : view.names("/proc")) {
        // /proc also holds entries that are not processes, such as "self" and "meminfo".
        if (!all_digits(pid)) continue;
        process_seen p;
        p.pid = std::atoi(pid.c_str());
        p.name = view.first_line("/proc/" + pid + "/comm");
        const std::string fd_dir = "/proc/" + pid + "/fd";
        // The process is still recorded with its name, so a service of another user can be found
        // running even when what it holds open cannot be seen.
        if (!view.can_list(fd_dir)) ++facts.hidden_processes;
        for (const std::string& fd : view.names(fd_dir)) {
            const std::string target = view.link_text(fd_dir + "/" + fd);
            if (!target.empty()) p.open.push_back(target);
        }
        facts.processes.push_back(std::move(p));
    }
}

bool find_user(const system_view& view, bench_facts& facts, std::string& why) {
    std::string status, group, passwd;
    if (!view.read_text("/proc/self/status", status)) {
        why = view.place("/proc/self/status") + ": cannot be read, so this user's groups are not known";
        return false;
    }
    // The kernel writes the real, effective, saved and file system ids in that order, so index 1
    // is the effective one and at least two numbers are needed.
    const std::vector<long> uids = status_numbers(status, "Uid");
    const std::vector<long> gids = status_numbers(status, "Gid");
    if (uids.size() < 2 || gids.size() < 2) {
        why = view.place("/proc/self/status") + ": no Uid and Gid lines";
        return false;
    }
    // The effective ids decide what the process may open.
    facts.user.uid = static_cast<uid_t>(uids[1]);
    // The effective group is added by itself because the Groups line need not contain it.
    facts.user.session.insert(static_cast<gid_t>(gids[1]));
    for (long g : status_numbers(status, "Groups")) facts.user.session.insert(static_cast<gid_t>(g));
    if (!view.read_text("/etc/group", group)) {
        why = view.place("/etc/group") + ": cannot be read";
        return false;
    }
    for (const std::string& line : lines_of(group)) {
        const std::vector<std::string> f = fields_of(line, ':');
        // Lines that are not a full entry with a numeric id are passed over, not treated as an
        // error.
        if (f.size() < 4 || !all_digits(f[2])) continue;
        group_entry g{f[0], static_cast<gid_t>(std::strtoul(f[2].c_str(), nullptr, 10)),
                      fields_of(f[3], ',')};
        // An empty member can come from a stray comma: "ann," splits into "ann" and "".
        g.members.erase(std::remove(g.members.begin(), g.members.end(), ""), g.members.end());
        facts.groups.push_back(std::move(g));
    }
    // Without a password file the user goes by its number.
    if (view.read_text("/etc/passwd", passwd)) {
        for (const std::string& line : lines_of(passwd)) {
            const std::vector<std::string> f = fields_of(line, ':');
            if (f.size() < 4 || !all_digits(f[2]) || !all_digits(f[3])) continue;
            const auto uid = static_cast<uid_t>(std::strtoul(f[2].c_str(), nullptr, 10));
            // emplace keeps the first name when several accounts share a uid, and the test for an
            // empty name below does the same for this user.
            facts.user_names.emplace(uid, f[0]);
            if (uid == facts.user.uid && facts.user.name.empty()) {
                facts.user.name = f[0];
                facts.user.primary = static_cast<gid_t>(std::strtoul(f[3].c_str(), nullptr, 10));
            }
        }
    }
    return true;
}

// The pointer leads into facts.groups and holds only while that vector is not changed. Null means
// the group file has no such number.
const group_entry* group_of(const bench_facts& facts, gid_t gid) {
    for (const group_entry& g : facts.groups)
        if (g.gid == gid) return &g;
    return nullptr;
}

std::string group_name(const bench_facts& facts, gid_t gid) {
    const group_entry* g = group_of(facts, gid);
    return g ? g->name : std::to_string(gid);
}

std::string user_name(const bench_facts& facts, uid_t uid) {
    const auto u = facts.user_names.find(uid);
    return u != facts.user_names.end() ? u->second : std::to_string(uid);
}

// Only one set of bits counts, as in the kernel: an owner without the bits is not helped by its
// group. For mode 0660 and group 20, a session with 20 shifts by 3 to 066, and 066 & 06 is 06, so
// access is given. A session without it tests 0660 & 06, which is 0.
bool user_may_use(const bench_facts& facts, const struct stat& st) {
    if (facts.user.uid == 0) return true;
    const bool directory = S_ISDIR(st.st_mode);
    // Read and write; a directory takes write and search to make a file.
    const mode_t want = directory ? 03 : 06;
    mode_t bits = st.st_mode;
    if (st.st_uid == facts.user.uid)
        bits >>= 6;
    else if (facts.user.session.count(st.st_gid))
        bits >>= 3;
    return (bits & want) == want;
}

std::string usb_device_of(const system_view& view, const serial_device& d) {
    const std::string device = view.sys_directory("/sys/class/tty/" + d.name + "/device");
    // Climbs one directory a turn from the tty's device until both id files are there. From "/sys"
    // the cut leaves "/", which ends the loop, as does an empty start.
    for (std::string at = device; !at.empty() && at != "/";
         at = at.substr(0, std::max<std::size_t>(at.rfind('/'), 1))) {
        struct stat st {};
        if (view.status(at + "/idVendor", st) && view.status(at + "/idProduct", st)) return at;
    }
    return "";
}
