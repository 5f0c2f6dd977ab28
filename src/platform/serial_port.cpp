#include "platform/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/console.h"
#include "platform/serial_lock.h"
#include "platform/serial_open_ports.h"

namespace {

// A fixed-size queue of bytes.
struct byte_queue {
    std::vector<unsigned char> buf;
    std::size_t head = 0;
    std::size_t len = 0;

    explicit byte_queue(std::size_t size) : buf(size > 0 ? size : 1) {}
    bool full() const { return len == buf.size(); }
    void push(unsigned char c) {
        buf[(head + len) % buf.size()] = c;
        ++len;
    }
    unsigned char pop() {
        unsigned char c = buf[head];
        head = (head + 1) % buf.size();
        --len;
        return c;
    }
    // The longest run of queued bytes that lies in one piece.
    std::size_t run() const { return len < buf.size() - head ? len : buf.size() - head; }
    void drop(std::size_t n) {
        head = (head + n) % buf.size();
        len -= n;
    }
};

constexpr const char* default_devices[4] = {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyUSB0",
                                            "/dev/ttyUSB1"};
constexpr const char* device_variables[4] = {"QOR_COM1", "QOR_COM2", "QOR_COM3", "QOR_COM4"};

struct speed_entry {
    long baud;
    speed_t code;
};
constexpr speed_entry speeds[] = {
    {300, B300},   {600, B600},     {1200, B1200},   {2400, B2400},   {4800, B4800},
    {9600, B9600}, {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200},
};

// Without a keyboard descriptor to watch, waits that watch the keyboard are
// cut into slices of this length so that it is still looked at often.
constexpr long keyboard_slice_us = 5000;

std::uint64_t monotonic_us() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000000u + ts.tv_nsec / 1000;
}

// Errors that mean the device has no such facility, rather than a fault.
bool not_supported(int err) {
    return err == ENOTTY || err == EINVAL;
}

}  // namespace

struct serial_port {
    int fd = -1;
    termios saved{};
    bool modem_lines = false;  // the device has DTR and RTS
    int saved_lines = 0;
    bool lsr_available = true;  // the driver reports the line status register
    bool lost = false;
    long char_us = 8334;     // one character on the line: 10 bits at 1200 baud
    bool exclusive = false;  // TIOCEXCL set by this open
    bool watch_keyboard = false;
    int extra_fd = -1;
    int place = -1;  // in the table of open ports
    std::string lock_path;
    byte_queue rx;
    byte_queue tx;

    serial_port(long rx_size, long tx_size)
        : rx(static_cast<std::size_t>(rx_size)), tx(static_cast<std::size_t>(tx_size)) {}
};

namespace {

int raise_dtr_rts(serial_port* p) {
    int bits = TIOCM_DTR | TIOCM_RTS;
    if (ioctl(p->fd, TIOCMBIS, &bits) == 0) return 0;
    // A pseudo-terminal has no modem lines; that is no reason to refuse it.
    return not_supported(errno) ? 0 : -1;
}

// Moves queued characters into the driver as far as it takes them.
void flush_tx(serial_port* p) {
    while (!p->lost && p->tx.len > 0) {
        ssize_t n = write(p->fd, &p->tx.buf[p->tx.head], p->tx.run());
        if (n > 0) {
            p->tx.drop(static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            return;
        } else {
            p->lost = true;
        }
    }
}

// Takes what the driver holds into the receive queue. A read of nothing on
// a descriptor that would otherwise say "try again" is a hang-up.
void fill_rx(serial_port* p) {
    unsigned char buf[512];
    while (!p->lost && !p->rx.full()) {
        std::size_t room = p->rx.buf.size() - p->rx.len;
        ssize_t n = read(p->fd, buf, room < sizeof buf ? room : sizeof buf);
        if (n > 0) {
            for (ssize_t i = 0; i < n; ++i) p->rx.push(buf[i]);
            if (static_cast<std::size_t>(n) < room) return;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            return;
        } else {
            p->lost = true;
        }
    }
}

timespec span(long us) {
    return {us / 1000000, (us % 1000000) * 1000};
}

// Sleeps until the port shows one of events (or an error), something
// watched has input, or timeout_us has passed.
void wait_port(serial_port* p, short events, long timeout_us) {
    if (timeout_us < 0) timeout_us = 0;
    pollfd fds[3] = {{p->fd, events, 0}};
    nfds_t n = 1;
    int kbd = -1;
    if (p->watch_keyboard) {
        kbd = console::backend() ? console::backend()->input_fd() : -1;
        // Without a keyboard descriptor the keyboard is looked at between
        // slices of the wait.
        if (kbd < 0 && timeout_us > keyboard_slice_us) timeout_us = keyboard_slice_us;
        if (kbd >= 0) fds[n++] = {kbd, POLLIN, 0};
    }
    if (p->extra_fd >= 0) fds[n++] = {p->extra_fd, POLLIN, 0};
    timespec ts = span(timeout_us);
    if (ppoll(fds, n, &ts, nullptr) <= 0) return;
    if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) p->lost = true;
    // A keyboard that has gone (the terminal closed) must not wake every
    // wait at once for ever; its loss is the console's business.
    if (kbd >= 0 && (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL))) {
        timespec pause = span(timeout_us);
        nanosleep(&pause, nullptr);
    }
}

// Raw, 8N1 at 1200 baud until serial_set_line says otherwise: every
// character-size, stop-bit and parity bit the device had is cleared first.
termios raw_line(const termios& from) {
    termios t = from;
    cfmakeraw(&t);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS);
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
    else if (!not_supported(errno))
        return errno;
    // From here on the device is changed: a signal puts it back.
    open_ports_publish(p->place, {p->fd, p->saved, p->modem_lines, p->saved_lines});
    termios t = raw_line(p->saved);
    if (tcsetattr(p->fd, TCSANOW, &t) != 0 || raise_dtr_rts(p) != 0) return errno ? errno : EIO;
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

const speed_entry* find_speed(long baud) {
    for (const auto& s : speeds)
        if (s.baud == baud) return &s;
    return nullptr;
}

constexpr tcflag_t frame_bits = CSIZE | CSTOPB | PARENB | PARODD | CMSPAR;

// The frame bits of a parity code; false for a code there is not.
bool parity_bits(int parity, tcflag_t* bits) {
    switch (parity) {
        case parity_none:
            *bits = 0;
            return true;
        case parity_odd:
            *bits = PARENB | PARODD;
            return true;
        case parity_even:
            *bits = PARENB;
            return true;
        case parity_mark:
            *bits = PARENB | PARODD | CMSPAR;
            return true;
        case parity_space:
            *bits = PARENB | CMSPAR;
            return true;
        default:
            return false;
    }
}

// Waits for a byte, with the abort test as the caller gives it.
template <class Abort>
int wait_char(serial_port* p, unsigned long max_ticks, Abort abort) {
    const std::uint64_t start = monotonic_us();
    const std::uint64_t limit = static_cast<std::uint64_t>(max_ticks * serial_tick_ms * 1000.0);
    for (;;) {
        std::uint64_t elapsed = monotonic_us() - start;
        unsigned long left =
            elapsed >= limit ? 0
                             : static_cast<unsigned long>(max_ticks - elapsed * max_ticks / limit);
        if (abort(&left)) return serial_aborted;
        int c = serial_take_char(p);
        if (c != serial_nothing_waiting) return c;
        if (elapsed >= limit) return serial_timed_out;
        wait_port(p, POLLIN, static_cast<long>(limit - elapsed));
    }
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
    return name && std::strchr(name, '/') ? name : nullptr;
}

serial_port* serial_open(int port, long rx_queue_size, long tx_queue_size, int options,
                         int* status) {
    serial_open_info info;
    const char* path = serial_device_path(port);
    serial_port* p = nullptr;
    if (path)
        p = serial_open_path(path, rx_queue_size, tx_queue_size, options, &info);
    else
        info.error = ENODEV;
    if (status) *status = info.error;
    return p;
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
    if (err != 0) {
        info->error = err;
        let_go(p);
        return nullptr;
    }
    return p;
}

std::string serial_open_failure(const char* path, const serial_open_info& info) {
    std::string where = path ? path : "the port";
    if (info.error == EBUSY && info.lock_holder != 0) {
        std::string lock = serial_lock_path(path);
        if (info.lock_holder < 0)
            return where + " is locked by " + lock + ", which names no process";
        return where + " is in use by process " + std::to_string(info.lock_holder) +
               " (lock file " + lock + ")";
    }
    if (info.error == EBUSY) return where + " is in use by another program";
    return where + ": " + std::strerror(info.error);
}

void serial_watch_fd(serial_port* p, int fd) {
    p->extra_fd = fd;
}

int serial_set_line(serial_port* p, long baud, int parity, int word_length, int stop_bits) {
    const speed_entry* speed = find_speed(baud);
    tcflag_t parity_flags = 0;
    if (!speed || word_length < 5 || word_length > 8 || (stop_bits != 1 && stop_bits != 2) ||
        !parity_bits(parity, &parity_flags))
        return -1;
    termios t{};
    if (tcgetattr(p->fd, &t) != 0) return -1;
    constexpr tcflag_t sizes[4] = {CS5, CS6, CS7, CS8};
    t.c_cflag &= ~frame_bits;
    t.c_cflag |= sizes[word_length - 5] | parity_flags | (stop_bits == 2 ? CSTOPB : 0);
    cfsetispeed(&t, speed->code);
    cfsetospeed(&t, speed->code);
    if (tcsetattr(p->fd, TCSANOW, &t) != 0) return -1;
    // tcsetattr succeeds when any of the settings was taken: only the
    // settings read back tell whether the line is what the radio needs.
    termios got{};
    if (tcgetattr(p->fd, &got) != 0) return -1;
    if ((got.c_cflag & frame_bits) != (t.c_cflag & frame_bits) ||
        cfgetospeed(&got) != speed->code ||
        (cfgetispeed(&got) != speed->code && cfgetispeed(&got) != B0))
        return -1;
    int bits = 1 + word_length + (parity != parity_none ? 1 : 0) + stop_bits;
    p->char_us = bits * 1000000L / baud;
    return raise_dtr_rts(p);
}

int serial_send_char(serial_port* p, int c) {
    if (p->tx.full()) flush_tx(p);
    if (p->lost || p->tx.full()) return -1;
    p->tx.push(static_cast<unsigned char>(c));
    flush_tx(p);
    return p->lost ? -1 : 0;
}

long serial_send_buffer(serial_port* p, const char* buf, long len) {
    long sent = 0;
    while (sent < len && serial_send_char(p, static_cast<unsigned char>(buf[sent])) == 0) ++sent;
    return sent;
}

int serial_tx_empty(serial_port* p) {
    flush_tx(p);
    if (p->lost) return serial_line_lost;
    if (p->tx.len > 0) return 0;
    int pending = 0;
    if (ioctl(p->fd, TIOCOUTQ, &pending) != 0) {
        if (!not_supported(errno)) p->lost = true;
        return p->lost ? serial_line_lost : 1;
    }
    if (pending > 0) return 0;
    if (p->lsr_available) {
        unsigned int lsr = 0;
        if (ioctl(p->fd, TIOCSERGETLSR, &lsr) == 0) {
            if (!(lsr & TIOCSER_TEMT)) return 0;
        } else if (not_supported(errno)) {
            p->lsr_available = false;  // the output queue has to do
        } else {
            p->lost = true;
            return serial_line_lost;
        }
    }
    return 1;
}

void serial_tx_wait(serial_port* p) {
    if (p->lost) return;
    if (p->tx.len > 0) {
        wait_port(p, POLLOUT, p->char_us);
        return;
    }
    int pending = 0;
    if (ioctl(p->fd, TIOCOUTQ, &pending) == 0 && pending > 0) {
        // The first of them is already on its way.
        wait_port(p, 0, (pending - 1) * p->char_us + p->char_us / 2);
        return;
    }
    // Only the shift register is left: look again soon.
    wait_port(p, 0, p->char_us / 20);
}

int serial_take_char(serial_port* p) {
    if (p->rx.len == 0) fill_rx(p);
    if (p->rx.len > 0) return p->rx.pop();
    return p->lost ? serial_line_lost : serial_nothing_waiting;
}

int serial_wait_char(serial_port* p, unsigned long max_ticks, serial_abort_test abort_test) {
    return wait_char(p, max_ticks,
                     [&](unsigned long* left) { return abort_test && abort_test(p, left); });
}

int serial_wait_for_char(serial_port* p, unsigned long max_ticks,
                         const std::function<bool()>& abort) {
    return wait_char(p, max_ticks, [&](unsigned long*) { return abort && abort(); });
}

int serial_close(serial_port* p, int) {
    if (!p) return 0;
    let_go(p);
    return 0;
}
