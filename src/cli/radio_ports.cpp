/*
 * Finds the serial ports of the machine, works out whether each can be used, and renders the list
 * as a table or JSON. list_ports collects devices from three sources, the device directory, the
 * by-id links and the COM names, and merges them by device path so one device has one entry. The
 * states are filled in only when the list is complete, using one scan of the open files of other
 * processes. The directories come from ports_places, though the COM paths and the lock holder are
 * asked of the platform code.
 */
#include "cli/radio_ports.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>

#include "cli/cli.h"
#include "cli/cli_io.h"
#include "cli/file_texts.h"
#include "platform/serial_lock.h"
#include "platform/serial_port.h"

namespace {

struct family {
    const char* prefix;
    bool uart_only;  // ttyS: only those with a UART behind them
};
// The order here is the order of the listing: all ttyS ports, then ttyUSB, then ttyACM.
constexpr family families[] = {{"ttyS", true}, {"ttyUSB", false}, {"ttyACM", false}};

std::vector<std::string> directory_names(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    // A directory that cannot be opened counts as empty. That covers a machine without by-id
    // links, and a process that ended or whose fd directory may not be read.
    if (!d) return names;
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
    return names;
}

// The number after the prefix, or -1 when the rest is not all digits.
long number_after(const std::string& name, const std::string& prefix) {
    // The name must be longer than the prefix: for "ttyS", the name "ttyS10" gives 10, while
    // "ttyS" alone and "ttyS1a" give -1.
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return -1;
    const std::string rest = name.substr(prefix.size());
    if (rest.find_first_not_of("0123456789") != std::string::npos) return -1;
    return std::strtol(rest.c_str(), nullptr, 10);
}

// A file that cannot be read gives an empty line, which callers treat as not known.
std::string first_line(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// A ttyS name stands for a UART when the kernel knows its type (0 is the
// placeholder of a port with nothing behind it); kernels without the type
// file show a device link only for real ports.
bool is_uart(const std::string& name, const ports_places& places) {
    const std::string sys = places.sys_tty + "/" + name;
    struct stat st {};
    if (stat((sys + "/type").c_str(), &st) == 0) {
        const std::string type = first_line(sys + "/type");
        // A type file that is there but yields nothing counts as no UART, the same as "0".
        return !type.empty() && type != "0";
    }
    return stat((sys + "/device").c_str(), &st) == 0;
}

std::string real_path(const std::string& path) {
    char buf[PATH_MAX];
    // A path that cannot be resolved is kept as it is, so a link to a missing device still gets an
    // entry, under the link's own name.
    return realpath(path.c_str(), buf) ? std::string(buf) : path;
}

std::string process_name(int pid, const ports_places& places) {
    return first_line(places.proc + "/" + std::to_string(pid) + "/comm");
}

// Gives "held by process 812 (minicom)", or just the number when the process has no readable name,
// for instance because it has just ended.
std::string held_by(int pid, const ports_places& places) {
    const std::string name = process_name(pid, places);
    return "held by process " + std::to_string(pid) + (name.empty() ? "" : " (" + name + ")");
}

// The devices other processes have open, as /proc shows them (other
// users' processes may be hidden): device, process.
std::map<std::string, int> device_openers(const ports_places& places) {
    std::map<std::string, int> openers;
    for (const std::string& pid : directory_names(places.proc)) {
        // Only the all-digit names in /proc are processes.
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string fd_dir = places.proc + "/" + pid + "/fd";
        for (const std::string& fd : directory_names(fd_dir)) {
            char target[PATH_MAX];
            // readlink writes no terminating zero, so one byte of the buffer is kept back for it.
            const ssize_t n = readlink((fd_dir + "/" + fd).c_str(), target, sizeof target - 1);
            // The descriptor may have been closed since the directory was read; it is then
            // skipped.
            if (n <= 0) continue;
            target[n] = '\0';
            // emplace keeps an existing entry, so when several processes have the same device
            // open, the first one found is named.
            openers.emplace(target, std::atoi(pid.c_str()));
        }
    }
    return openers;
}

// What an open of the device says, when no process was seen holding it.
// The open takes nothing from anyone: no exclusive use, no settings.
std::string open_state(const std::string& device) {
    // O_NONBLOCK keeps the open from waiting for a carrier, and O_NOCTTY keeps the port from
    // becoming this process's controlling terminal.
    const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        switch (errno) {
            case ENOENT:
                return "no such device";
            case EBUSY:
                return "busy (held by a program that cannot be named)";
            case EACCES:
            case EPERM:
                return "no permission (the group owning it, often dialout, may use it)";
            case ENXIO:
            case ENODEV:
            case EIO:
                return "no device behind it";
            default:
                return std::strerror(errno);
        }
    }
    std::string state = "free";
    if (!isatty(fd))
        state = "not a terminal device";
    else if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        state = "busy (held by a program that cannot be named)";
    // Closing also drops the flock just taken, so the probe leaves no lock behind.
    close(fd);
    return state;
}

// Finds the entry of a device or appends a new one. The reference points into the vector and may
// dangle after the next append, so callers use it at once and do not keep it.
port_entry& entry_for(std::vector<port_entry>& ports, const std::string& device) {
    for (port_entry& p : ports)
        if (p.device == device) return p;
    ports.push_back({device, {}, {}, {}});
    return ports.back();
}

void add_family_ports(std::vector<port_entry>& ports, const ports_places& places) {
    const std::vector<std::string> names = directory_names(places.dev);
    for (const family& f : families) {
        std::vector<std::pair<long, std::string>> found;
        for (const std::string& name : names) {
            const long n = number_after(name, f.prefix);
            if (n < 0 || (f.uart_only && !is_uart(name, places))) continue;
            found.emplace_back(n, name);
        }
        // Sorts by number, not by text, so ttyUSB2 comes before ttyUSB10.
        std::sort(found.begin(), found.end());
        for (const auto& [n, name] : found) entry_for(ports, places.dev + "/" + name);
    }
}

}  // namespace

// Goes from the most telling source to the least: the lock file and the open files can name a
// process, while a trial open can only say busy. The device should be a resolved path, because the
// openers are keyed by the link targets in /proc.
std::string port_state(const std::string& device, const ports_places& places,
                       const std::map<std::string, int>& openers) {
    struct stat st {};
    if (stat(device.c_str(), &st) != 0) return "no such device";
    // Above 0 is the holder's process number, below 0 a lock that names nobody, and 0 lets the
    // search go on.
    const int holder = serial_lock_holder(device.c_str());
    if (holder > 0) return held_by(holder, places);
    if (holder < 0) return "locked (the lock file names no process)";
    if (auto o = openers.find(device); o != openers.end()) return held_by(o->second, places);
    return open_state(device);
}

std::vector<port_entry> list_ports(const ports_places& places) {
    std::vector<port_entry> ports;
    add_family_ports(ports, places);
    std::vector<std::string> ids = directory_names(places.by_id);
    // readdir gives names in no fixed order; sorting keeps the output the same from run to run.
    std::sort(ids.begin(), ids.end());
    for (const std::string& id : ids) {
        const std::string link = places.by_id + "/" + id;
        // The link is resolved first, so it joins the entry of its real device instead of making a
        // second one. A device with several links collects them all.
        entry_for(ports, real_path(link)).by_id.push_back(link);
    }
    // Numbers 0 to 3 become COM1 to COM4; a number without a path is skipped. Two that resolve to
    // one device share its entry.
    for (int n = 0; n < 4; ++n) {
        const char* path = serial_device_path(n);
        if (!path) continue;
        entry_for(ports, real_path(path)).com.push_back("COM" + std::to_string(n + 1));
    }
    // Scanned once for the whole list, as it walks every visible process; the states therefore
    // share one snapshot.
    const std::map<std::string, int> openers = device_openers(places);
    for (port_entry& p : ports) p.state = port_state(p.device, places, openers);
    return ports;
}

std::string ports_table(const std::vector<port_entry>& ports) {
    auto joined = [](const std::vector<std::string>& v) {
        std::string s;
        for (const std::string& x : v) s += (s.empty() ? "" : ",") + x;
        return s;
    };
    // The starting widths are those of the headings PORT, COM and STATE. No cell is then wider
    // than its column, which keeps the unsigned subtractions below from wrapping round.
    std::size_t w_port = 4, w_com = 3, w_state = 5;
    for (const port_entry& p : ports) {
        w_port = std::max(w_port, p.device.size());
        w_com = std::max(w_com, joined(p.com).size());
        w_state = std::max(w_state, p.state.size());
    }
    auto row = [&](const std::string& a, const std::string& b, const std::string& c,
                   const std::string& d) {
        std::string line = a + std::string(w_port - a.size() + 2, ' ') + b +
                           std::string(w_com - b.size() + 2, ' ') + c;
        // The state is padded only when a by-id link follows, so other lines have no trailing
        // spaces.
        if (!d.empty()) line += std::string(w_state - c.size() + 2, ' ') + d;
        return line + "\n";
    };
    std::string text = row("PORT", "COM", "STATE", "BY-ID");
    for (const port_entry& p : ports)
        text += row(p.device, joined(p.com), p.state, joined(p.by_id));
    return text;
}

std::string ports_json(const std::vector<port_entry>& ports) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const port_entry& p : ports) {
        nlohmann::ordered_json one;
        one["device"] = p.device;
        one["com"] = p.com;
        one["by_id"] = p.by_id;
        one["state"] = p.state;
        // Compares with the exact word open_state returns, so a change of that word must be made
        // here too.
        one["free"] = p.state == "free";
        list.push_back(one);
    }
    nlohmann::ordered_json document;
    // With no ports found this is still an array, an empty one.
    document["ports"] = list;
    return json_document(document);
}
