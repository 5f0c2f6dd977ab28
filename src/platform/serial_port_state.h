// The inside of an open serial port, shared by the files of the serial
// layer (serial_open.cpp opens and closes, serial_port.cpp moves the
// characters); nothing outside the layer includes it.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/serial_port.h"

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

struct serial_port {
    int fd = -1;
    termios saved{};
    bool modem_lines = false;  // the device has DTR and RTS
    int saved_lines = 0;
    bool lsr_available = true;  // the driver reports the line status register
    bool lost = false;  // the line is not used again
    bool gone = false;  // lost because the device went away
    std::string path;   // the device's name as opened
    dev_t rdev = 0;     // and the device it named then
    long char_us = 8334;     // one character on the line: 10 bits at 1200 baud
    // When the last character handed to the driver is due to have left the
    // line, on the monotonic clock in microseconds, at the line's speed.
    std::uint64_t tx_due_us = 0;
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

// The bits of the control flags that make a character's frame: its size,
// its stop bits and its parity.
inline constexpr tcflag_t serial_frame_bits = CSIZE | CSTOPB | PARENB | PARODD | CMSPAR;

// Errors that mean the device has no such facility, rather than a fault.
inline bool serial_not_supported(int err) {
    return err == ENOTTY || err == EINVAL;
}

// The line is lost after the error err (0: a hang-up seen on the device):
// gone when err says so, or when the device's node is no longer the one
// opened.
void serial_mark_lost(serial_port* p, int err);

// serial_unplugged or serial_line_lost, as the loss was.
inline int serial_lost_result(const serial_port* p) {
    return p->gone ? serial_unplugged : serial_line_lost;
}

// Raises DTR and RTS; a device without modem lines is no failure. 0 or -1.
int serial_raise_dtr_rts(serial_port* p);
