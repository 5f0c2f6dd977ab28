#include "platform/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/console.h"
#include "platform/serial_port_state.h"

namespace {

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

}  // namespace

int serial_raise_dtr_rts(serial_port* p) {
    int bits = TIOCM_DTR | TIOCM_RTS;
    if (ioctl(p->fd, TIOCMBIS, &bits) == 0) return 0;
    // A pseudo-terminal has no modem lines; that is no reason to refuse it.
    return serial_not_supported(errno) ? 0 : -1;
}

bool serial_error_means_gone(int err) {
    return err == EIO || err == ENXIO || err == ENODEV;
}

void serial_mark_lost(serial_port* p, int err) {
    if (p->lost) return;
    p->lost = true;
    struct stat st {};
    const bool node_gone = !p->path.empty() &&
                           (stat(p->path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode) ||
                            st.st_rdev != p->rdev);
    p->gone = err == 0 || serial_error_means_gone(err) || node_gone;
}

namespace {

// Moves queued characters into the driver as far as it takes them.
void flush_tx(serial_port* p) {
    while (!p->lost && p->tx.len > 0) {
        ssize_t n = write(p->fd, &p->tx.buf[p->tx.head], p->tx.run());
        if (n > 0) {
            p->tx.drop(static_cast<std::size_t>(n));
            // Behind whatever is still on its way, or at once on an idle line.
            const std::uint64_t now = monotonic_us();
            p->tx_due_us = (p->tx_due_us > now ? p->tx_due_us : now) +
                           static_cast<std::uint64_t>(n) * static_cast<std::uint64_t>(p->char_us);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            return;
        } else {
            serial_mark_lost(p, n < 0 ? errno : EIO);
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
            // A read of nothing is the hang-up.
            serial_mark_lost(p, n < 0 ? errno : 0);
        }
    }
}

timespec span(long us) {
    return {us / 1000000, (us % 1000000) * 1000};
}

// Sleeps until the port shows one of events (or an error), something
// watched has input, or timeout_us has passed. False only when the whole
// timeout passed with nothing to look at.
bool wait_port(serial_port* p, short events, long timeout_us) {
    if (timeout_us < 0) timeout_us = 0;
    pollfd fds[3] = {{p->fd, events, 0}};
    nfds_t n = 1;
    int kbd = -1;
    bool sliced = false;
    if (p->watch_keyboard) {
        kbd = console::backend() ? console::backend()->input_fd() : -1;
        // Without a keyboard descriptor the keyboard is looked at between
        // slices of the wait.
        if (kbd < 0 && timeout_us > keyboard_slice_us) {
            timeout_us = keyboard_slice_us;
            sliced = true;
        }
        if (kbd >= 0) fds[n++] = {kbd, POLLIN, 0};
    }
    if (p->extra_fd >= 0) fds[n++] = {p->extra_fd, POLLIN, 0};
    timespec ts = span(timeout_us);
    const int ready = ppoll(fds, n, &ts, nullptr);
    if (ready == 0) return sliced;
    if (ready < 0) return true;
    // A hang-up or an error on the device is the device going; a descriptor
    // that is no longer open is a fault of the line's own.
    if (fds[0].revents & (POLLHUP | POLLERR)) serial_mark_lost(p, 0);
    if (fds[0].revents & POLLNVAL) serial_mark_lost(p, EBADF);
    // A keyboard that has gone (the terminal closed) must not wake every
    // wait at once for ever; its loss is the console's business.
    if (kbd >= 0 && (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL))) {
        timespec pause = span(timeout_us);
        nanosleep(&pause, nullptr);
    }
    return true;
}

const speed_entry* find_speed(long baud) {
    for (const auto& s : speeds)
        if (s.baud == baud) return &s;
    return nullptr;
}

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

}  // namespace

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
    t.c_cflag &= ~serial_frame_bits;
    t.c_cflag |= sizes[word_length - 5] | parity_flags | (stop_bits == 2 ? CSTOPB : 0);
    cfsetispeed(&t, speed->code);
    cfsetospeed(&t, speed->code);
    if (tcsetattr(p->fd, TCSANOW, &t) != 0) return -1;
    // tcsetattr succeeds when any of the settings was taken: only the
    // settings read back tell whether the line is what the radio needs.
    termios got{};
    if (tcgetattr(p->fd, &got) != 0) return -1;
    if ((got.c_cflag & serial_frame_bits) != (t.c_cflag & serial_frame_bits) ||
        cfgetospeed(&got) != speed->code ||
        (cfgetispeed(&got) != speed->code && cfgetispeed(&got) != B0))
        return -1;
    int bits = 1 + word_length + (parity != parity_none ? 1 : 0) + stop_bits;
    p->char_us = bits * 1000000L / baud;
    return serial_raise_dtr_rts(p);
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
    if (p->lost) return serial_lost_result(p);
    if (p->tx.len > 0) return 0;
    int pending = 0;
    if (ioctl(p->fd, TIOCOUTQ, &pending) != 0) {
        if (!serial_not_supported(errno)) serial_mark_lost(p, errno);
        return p->lost ? serial_lost_result(p) : 1;
    }
    if (pending > 0) return 0;
    if (p->lsr_available) {
        unsigned int lsr = 0;
        if (ioctl(p->fd, TIOCSERGETLSR, &lsr) == 0) {
            if (!(lsr & TIOCSER_TEMT)) return 0;
        } else if (serial_not_supported(errno)) {
            p->lsr_available = false;  // the output queue has to do
        } else {
            serial_mark_lost(p, errno);
            return serial_lost_result(p);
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
    // Only the transmitter itself is left: one wait until the last
    // character is due to have left at the line's speed, then, should the
    // device be slower than that, looks a twentieth of a character apart.
    const std::uint64_t now = monotonic_us();
    const long due = p->tx_due_us > now ? static_cast<long>(p->tx_due_us - now) : 0;
    wait_port(p, 0, due > p->char_us / 20 ? due : p->char_us / 20);
}

void serial_rest(serial_port* p, long us) {
    const std::uint64_t until = monotonic_us() + static_cast<std::uint64_t>(us > 0 ? us : 0);
    for (;;) {
        const std::uint64_t now = monotonic_us();
        if (p->lost || now >= until) return;
        if (wait_port(p, 0, static_cast<long>(until - now))) return;
    }
}

int serial_take_char(serial_port* p) {
    if (p->rx.len == 0) fill_rx(p);
    if (p->rx.len > 0) return p->rx.pop();
    return p->lost ? serial_lost_result(p) : serial_nothing_waiting;
}

long serial_rx_waiting(serial_port* p) {
    int in_driver = 0;
    if (p->lost || ioctl(p->fd, FIONREAD, &in_driver) != 0) in_driver = 0;
    return static_cast<long>(p->rx.len) + in_driver;
}

int serial_wait_for_char(serial_port* p, unsigned long max_ticks,
                         const std::function<bool()>& abort) {
    const std::uint64_t start = monotonic_us();
    const std::uint64_t limit = static_cast<std::uint64_t>(max_ticks * serial_tick_ms * 1000.0);
    for (;;) {
        const std::uint64_t elapsed = monotonic_us() - start;
        if (abort && abort()) return serial_aborted;
        int c = serial_take_char(p);
        if (c != serial_nothing_waiting) return c;
        if (elapsed >= limit) return serial_timed_out;
        wait_port(p, POLLIN, static_cast<long>(limit - elapsed));
    }
}
