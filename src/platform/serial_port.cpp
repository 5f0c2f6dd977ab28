#include "platform/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/console.h"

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

// Without a keyboard descriptor to watch, waits are cut into slices of this
// length so that the keyboard is still looked at often.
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
    long char_us = 8334;  // one character on the line: 10 bits at 1200 baud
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

// Sleeps until the port shows one of events (or an error), the keyboard has
// input, or timeout_us has passed.
void wait_port(serial_port* p, short events, long timeout_us) {
    int kbd = console::backend() ? console::backend()->input_fd() : -1;
    if (kbd < 0 && timeout_us > keyboard_slice_us) timeout_us = keyboard_slice_us;
    if (timeout_us < 0) timeout_us = 0;
    pollfd fds[2] = {{p->fd, events, 0}, {kbd, POLLIN, 0}};
    timespec ts{timeout_us / 1000000, (timeout_us % 1000000) * 1000};
    int n = ppoll(fds, kbd >= 0 ? 2 : 1, &ts, nullptr);
    if (n <= 0) return;
    if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) p->lost = true;
    // A keyboard that has gone (the terminal closed) must not wake every
    // wait at once for ever; its loss is the console's business.
    if (kbd >= 0 && (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL))) {
        timespec pause{timeout_us / 1000000, (timeout_us % 1000000) * 1000};
        nanosleep(&pause, nullptr);
    }
}

termios raw_line(const termios& from) {
    termios t = from;
    cfmakeraw(&t);
    // HUPCL: should the program be killed with the port open, the last
    // close still drops DTR and RTS, so a radio keyed by them is let go.
    t.c_cflag |= CLOCAL | CREAD | HUPCL;
    t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    // At least one character per read, so an empty read says "try again"
    // and a read of nothing means the device hung up.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, B1200);
    cfsetospeed(&t, B1200);
    return t;
}

// Gives the device back as it was found; for a port that was fully opened.
// The one port open at a time, for the signal path: a plain copy of what
// release needs, since a signal may come at any moment.
struct open_port_record {
    int fd;
    termios saved;
    bool modem_lines;
    int saved_lines;
};
open_port_record open_record{-1, {}, false, 0};

void put_lines_back(int fd, bool modem_lines, int saved_lines) {
    if (!modem_lines) return;
    int set = saved_lines & (TIOCM_DTR | TIOCM_RTS);
    int clear = ~saved_lines & (TIOCM_DTR | TIOCM_RTS);
    if (set) ioctl(fd, TIOCMBIS, &set);
    if (clear) ioctl(fd, TIOCMBIC, &clear);
}

void release(serial_port* p) {
    open_record.fd = -1;
    // Not waited for: the callers have seen the transmitter empty unless
    // they gave up. Output is not flushed either, since on a pseudo-terminal
    // that would throw away what the other side has not read yet.
    if (!p->lost) {
        tcflush(p->fd, TCIFLUSH);
        tcsetattr(p->fd, TCSANOW, &p->saved);
    }
    put_lines_back(p->fd, p->modem_lines, p->saved_lines);
    ioctl(p->fd, TIOCNXCL);
    flock(p->fd, LOCK_UN);
    close(p->fd);
}

// Takes the device for this program alone and puts it into raw mode. On a
// failure only what this open did is undone: a busy port belongs to another.
int claim(serial_port* p) {
    if (!isatty(p->fd)) return ENOTTY;
    if (flock(p->fd, LOCK_EX | LOCK_NB) != 0) return EBUSY;
    if (ioctl(p->fd, TIOCEXCL) != 0 || tcgetattr(p->fd, &p->saved) != 0) {
        int err = errno;
        ioctl(p->fd, TIOCNXCL);
        return err;
    }
    if (ioctl(p->fd, TIOCMGET, &p->saved_lines) == 0) {
        p->modem_lines = true;
    } else if (!not_supported(errno)) {
        int err = errno;
        ioctl(p->fd, TIOCNXCL);
        return err;
    }
    termios t = raw_line(p->saved);
    if (tcsetattr(p->fd, TCSANOW, &t) != 0 || raise_dtr_rts(p) != 0) {
        int err = errno;
        release(p);
        p->fd = -1;
        return err;
    }
    open_record = {p->fd, p->saved, p->modem_lines, p->saved_lines};
    return 0;
}

}  // namespace

void serial_release_on_signal() {
    const int fd = open_record.fd;
    if (fd < 0) return;
    open_record.fd = -1;
    tcsetattr(fd, TCSANOW, &open_record.saved);
    put_lines_back(fd, open_record.modem_lines, open_record.saved_lines);
    ioctl(fd, TIOCNXCL);
}

const char* serial_device_path(int port) {
    if (port < 0 || port > 3) return nullptr;
    const char* v = std::getenv(device_variables[port]);
    return v && *v ? v : default_devices[port];
}

serial_port* serial_open(int port, long rx_queue_size, long tx_queue_size, int, int* status) {
    int dummy = 0;
    if (!status) status = &dummy;
    const char* path = serial_device_path(port);
    if (!path || rx_queue_size <= 0 || tx_queue_size <= 0) {
        *status = ENODEV;
        return nullptr;
    }
    auto* p = new serial_port(rx_queue_size, tx_queue_size);
    p->fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (p->fd < 0) {
        *status = errno;
        delete p;
        return nullptr;
    }
    int err = claim(p);
    if (err != 0) {
        if (p->fd >= 0) close(p->fd);
        delete p;
        *status = err;
        return nullptr;
    }
    *status = 0;
    return p;
}

int serial_set_line(serial_port* p, long baud, int parity, int word_length, int stop_bits) {
    const speed_entry* speed = nullptr;
    for (const auto& s : speeds)
        if (s.baud == baud) speed = &s;
    if (!speed || word_length < 5 || word_length > 8 || (stop_bits != 1 && stop_bits != 2))
        return -1;
    termios t{};
    if (tcgetattr(p->fd, &t) != 0) return -1;
    constexpr tcflag_t sizes[4] = {CS5, CS6, CS7, CS8};
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR);
    t.c_cflag |= sizes[word_length - 5];
    if (stop_bits == 2) t.c_cflag |= CSTOPB;
    switch (parity) {
        case parity_none:
            break;
        case parity_odd:
            t.c_cflag |= PARENB | PARODD;
            break;
        case parity_even:
            t.c_cflag |= PARENB;
            break;
        case parity_mark:
            t.c_cflag |= PARENB | PARODD | CMSPAR;
            break;
        case parity_space:
            t.c_cflag |= PARENB | CMSPAR;
            break;
        default:
            return -1;
    }
    cfsetispeed(&t, speed->code);
    cfsetospeed(&t, speed->code);
    if (tcsetattr(p->fd, TCSANOW, &t) != 0) return -1;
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
    const std::uint64_t start = monotonic_us();
    const std::uint64_t limit = static_cast<std::uint64_t>(max_ticks * serial_tick_ms * 1000.0);
    for (;;) {
        std::uint64_t elapsed = monotonic_us() - start;
        unsigned long left =
            elapsed >= limit ? 0
                             : static_cast<unsigned long>(max_ticks - elapsed * max_ticks / limit);
        if (abort_test && abort_test(p, &left)) return serial_aborted;
        int c = serial_take_char(p);
        if (c != serial_nothing_waiting) return c;
        if (elapsed >= limit) return serial_timed_out;
        wait_port(p, POLLIN, static_cast<long>(limit - elapsed));
    }
}

int serial_close(serial_port* p, int) {
    if (!p) return 0;
    release(p);
    delete p;
    return 0;
}
