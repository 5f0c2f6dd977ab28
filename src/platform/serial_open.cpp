// Opening and closing a serial port: its name, its lock file, the exclusive
// use, raw mode, and everything put back at the close or on a signal.
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/serial_lock.h"
#include "platform/serial_open_ports.h"
#include "platform/serial_port.h"
#include "platform/serial_port_state.h"

namespace {

constexpr const char* default_devices[4] = {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyUSB0",
                                            "/dev/ttyUSB1"};
constexpr const char* device_variables[4] = {"QOR_COM1", "QOR_COM2", "QOR_COM3", "QOR_COM4"};

// Raw, 8N1 at 1200 baud until serial_set_line says otherwise: every
// character-size, stop-bit and parity bit the device had is cleared first.
termios raw_line(const termios& from) {
    termios t = from;
    cfmakeraw(&t);
    t.c_cflag &= ~static_cast<tcflag_t>(serial_frame_bits | CRTSCTS);
    // HUPCL: should the program be killed with the port open, the last
    // close still drops DTR and RTS, so a radio keyed by them is let go.
    t.c_cflag |= CS8 | CLOCAL | CREAD | HUPCL;
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    // At least one character per read, so an empty read says "try again"
    // and a read of nothing means the device hung up.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, B1200);
    cfsetospeed(&t, B1200);
    return t;
}

// Gives the device back as it was found, unless a signal already did.
void put_back(serial_port* p) {
    if (open_ports_withdraw(p->place)) {
        // Not waited for: the callers have seen the transmitter empty
        // unless they gave up. Output is not flushed either, since on a
        // pseudo-terminal that would throw away what the other side has
        // not read yet.
        if (!p->lost) {
            tcflush(p->fd, TCIFLUSH);
            restore_line_settings(p->fd, p->saved);
        }
        put_modem_lines_back(p->fd, p->modem_lines, p->saved_lines);
    }
}

// Everything an open did, undone: the device, its lock file, the place.
void let_go(serial_port* p) {
    if (p->fd >= 0) {
        put_back(p);
        if (p->exclusive) ioctl(p->fd, TIOCNXCL);
        close(p->fd);  // the flock goes with it
    }
    if (p->place >= 0) {
        if (open_ports_lock_withdraw(p->place)) serial_lock_remove(p->lock_path);
        open_ports_free(p->place);
    }
    delete p;
}

// Takes the device for this program alone and puts it into raw mode. On a
// failure only what this open did is undone: a busy port belongs to another.
int claim(serial_port* p) {
    if (!isatty(p->fd)) return ENOTTY;
    if (flock(p->fd, LOCK_EX | LOCK_NB) != 0) return EBUSY;
    if (ioctl(p->fd, TIOCEXCL) != 0) return errno;
    p->exclusive = true;
    if (tcgetattr(p->fd, &p->saved) != 0) return errno;
    if (ioctl(p->fd, TIOCMGET, &p->saved_lines) == 0)
        p->modem_lines = true;
    else if (!serial_not_supported(errno))
        return errno;
    // From here on the device is changed: a signal puts it back.
    open_ports_publish(p->place, {p->fd, p->saved, p->modem_lines, p->saved_lines});
    termios t = raw_line(p->saved);
    if (tcsetattr(p->fd, TCSANOW, &t) != 0 || serial_raise_dtr_rts(p) != 0)
        return errno ? errno : EIO;
    return 0;
}

// The lock file of the device, taken for this port. A lock naming this
// process that no open port of it holds is a leftover of an earlier
// process that had the same number.
int take_lock(serial_port* p, serial_open_info* info) {
    int holder = 0;
    serial_lock_result r = serial_lock_take(p->lock_path, &holder);
    if (r == serial_lock_result::held && holder == static_cast<int>(getpid())) {
        unlink(p->lock_path.c_str());
        r = serial_lock_take(p->lock_path, &holder);
    }
    if (r == serial_lock_result::held) {
        info->lock_holder = holder;
        return EBUSY;
    }
    if (r == serial_lock_result::unwritable)
        info->lock_unwritable = true;
    else
        open_ports_lock_taken(p->place);
    return 0;
}

}  // namespace

void serial_release_on_signal() {
    const int saved_errno = errno;
    open_ports_release_on_signal();
    errno = saved_errno;
}

const char* serial_device_path(int port) {
    if (port < 0 || port > 3) return nullptr;
    const char* v = std::getenv(device_variables[port]);
    return v && *v ? v : default_devices[port];
}

int serial_port_number(const char* name) {
    if (!name || std::strlen(name) != 4 || strncasecmp(name, "COM", 3) != 0) return -1;
    return name[3] >= '1' && name[3] <= '4' ? name[3] - '1' : -1;
}

const char* serial_resolve_port(const char* name) {
    int number = serial_port_number(name);
    if (number >= 0) return serial_device_path(number);
    if (!name || !*name) return nullptr;
    if (std::strchr(name, '/')) return name;
    // A bare name is a path only when it names a device here (a link the
    // simulator made, say), so a typing slip is never taken for a port.
    struct stat st {};
    return stat(name, &st) == 0 && S_ISCHR(st.st_mode) ? name : nullptr;
}

serial_port* serial_open_path(const char* path, long rx_queue_size, long tx_queue_size, int options,
                              serial_open_info* info) {
    serial_open_info dummy;
    if (!info) info = &dummy;
    *info = serial_open_info{};
    if (!path || rx_queue_size <= 0 || tx_queue_size <= 0) {
        info->error = ENODEV;
        return nullptr;
    }
    auto* p = new serial_port(rx_queue_size, tx_queue_size);
    p->watch_keyboard = (options & serial_watch_keyboard) != 0;
    p->lock_path = serial_lock_path(path);
    if (p->lock_path.empty()) {
        info->error = errno ? errno : ENOENT;  // no such device
        delete p;
        return nullptr;
    }
    int err = 0;
    p->place = open_ports_reserve(p->lock_path, &err);
    if (p->place < 0) {
        if (err == EBUSY) info->lock_holder = static_cast<int>(getpid());
    } else if ((err = take_lock(p, info)) == 0) {
        // The lock is had before the device is opened: opening a port can
        // raise its modem lines, which must not happen under another program.
        p->fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        err = p->fd < 0 ? errno : claim(p);
    }
    struct stat st {};
    if (err == 0 && fstat(p->fd, &st) == 0) {
        // What the name stands for now, so a loss can tell whether the
        // device's node went with it.
        p->path = path;
        p->rdev = st.st_rdev;
    }
    if (err != 0) {
        info->error = err;
        let_go(p);
        return nullptr;
    }
    return p;
}

std::string serial_by_path_name(const char* path, const char* dir) {
    struct stat target {};
    if (!path || !dir || stat(path, &target) != 0 || !S_ISCHR(target.st_mode)) return "";
    DIR* d = opendir(dir);
    if (!d) return "";
    std::string found;
    while (const dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        const std::string name = std::string(dir) + "/" + e->d_name;
        struct stat st {};
        if (stat(name.c_str(), &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == target.st_rdev &&
            (found.empty() || name < found))
            found = name;
    }
    closedir(d);
    return found;
}

std::string serial_open_failure(const char* path, const serial_open_info& info) {
    std::string where = path ? path : "the port";
    if (info.error == EBUSY && info.lock_holder == static_cast<int>(getpid()))
        return where + " is open already in this program";
    if (info.error == EBUSY && info.lock_holder != 0) {
        std::string lock = serial_lock_path(path);
        if (info.lock_holder < 0)
            return where + " is locked by " + lock +
                   ", which names no process; if no program is using the port, remove that "
                   "file by hand";
        return where + " is in use by process " + std::to_string(info.lock_holder) +
               " (lock file " + lock + ")";
    }
    if (info.error == EBUSY) return where + " is in use by another program";
    return where + ": " + std::strerror(info.error);
}

int serial_close(serial_port* p) {
    if (!p) return 0;
    let_go(p);
    return 0;
}
