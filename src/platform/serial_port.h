// The serial ports radios are cabled to, over POSIX termios. Several ports
// may be open at once, each from its own thread (one thread per port; a
// port is never shared between threads). A port is opened for exclusive
// use (TIOCEXCL and flock, and the lock file other serial programs honour,
// serial_lock.h), raw, with no flow control and the modem-status lines
// ignored; closing it puts the line settings and the modem lines back as
// they were found, so a radio keyed by a modem line is never left keyed.
//
// Every wait sleeps in one poll: of the port, and of the keyboard when the
// port was opened with serial_watch_keyboard (the full-screen program), so
// a key typed during a transfer is seen at once, and of a descriptor given
// to serial_watch_fd. A transfer costs almost no processor time. A device
// that goes away (a USB adapter pulled: EIO, ENXIO, a hang-up, its node
// gone) ends every operation with serial_unplugged, and a line that is
// still there but fails with serial_line_lost, instead of a wait for ever.
#pragma once

#include <functional>
#include <string>

// Results of the receive operations besides a received byte (0..255).
constexpr int serial_nothing_waiting = 0xFE0E;
constexpr int serial_timed_out = 0xFE14;
constexpr int serial_aborted = 0xFE15;
// The line failed while the device stayed (an error that is no sign of
// the device going): it is not used again.
constexpr int serial_line_lost = 0xFE16;
// The device went away: EIO, ENXIO or ENODEV, a hang-up on it, or its
// node gone from /dev. A USB adapter unplugged.
constexpr int serial_unplugged = 0xFE17;

// Either end of a port: serial_line_lost or serial_unplugged.
inline bool serial_is_lost(int result) {
    return result == serial_line_lost || result == serial_unplugged;
}

// True for the errors of a read, a write or a control call that mean the
// device itself is gone rather than the line misbehaving.
bool serial_error_means_gone(int err);

// Length of one tick of a character wait: the PC clock's 18.2 a second.
constexpr double serial_tick_ms = 1000.0 / 18.2;

// Parity codes of serial_set_line.
enum serial_parity : int {
    parity_none = 0,
    parity_odd = 8,
    parity_even = 24,
    parity_mark = 40,
    parity_space = 56,
};

// An open port; only this layer looks inside.
struct serial_port;

// Option flags of serial_open_path (0: nothing watched
// but the port). With serial_watch_keyboard every wait also ends as soon
// as the console's keyboard has input.
constexpr int serial_watch_keyboard = 1;

// For a program ended by a signal: every open port gets its saved line
// settings and modem lines back, is no longer held exclusively and loses
// its lock file, so a radio keyed by a modem line is let go. Only calls a
// signal handler may make; safe from any thread.
void serial_release_on_signal();

// The host device of port number 0..3 (COM1..COM4): the environment
// variable QOR_COM1..QOR_COM4 when it is set and not empty, otherwise
// /dev/ttyS0, /dev/ttyS1, /dev/ttyUSB0, /dev/ttyUSB1. Null for any other
// number.
const char* serial_device_path(int port);

// Why an open failed, beyond its errno.
struct serial_open_info {
    int error = 0;        // the errno of the failure; 0 after a success
    int lock_holder = 0;  // error EBUSY from a live lock file: its process (-1: none named)
    bool lock_unwritable = false;  // lock files cannot be made here: held by the open alone
};

// Opens the device at path (a /dev name, a /dev/serial/by-id/ name or any
// link to a terminal device; serial_device_path names COM1..COM4) with
// receive and transmit queues of the given sizes and raises DTR and RTS.
// Null when the port cannot be had for any reason (no such device, in use
// by another program, no permission, not a terminal device); info then
// says why. The lock file is taken before the device is opened, so a port
// another program holds is never touched; a stale one is taken over. info
// may be null.
serial_port* serial_open_path(const char* path, long rx_queue_size, long tx_queue_size, int options,
                              serial_open_info* info);

// One line saying why path could not be opened, naming the process that
// holds it where a lock file does: "/dev/ttyUSB0 is in use by process 1234
// (lock file /var/lock/LCK..ttyUSB0)", or that this program has it open
// already.
std::string serial_open_failure(const char* path, const serial_open_info& info);

// The name under dir (the machine's /dev/serial/by-path by default) of a
// link that leads to the same device as path: the name of the adapter's
// place on the bus, which stays the same when it is plugged back in there.
// Empty when there is none.
std::string serial_by_path_name(const char* path, const char* dir = "/dev/serial/by-path");

// "COM1".."COM4" (any case) as port numbers 0..3; -1 for any other name.
int serial_port_number(const char* name);
// The device a port name stands for: COM1..COM4 through
// serial_device_path, a name holding a '/' as itself, a bare name as
// itself when it names a character device (following links) in the
// current directory. Null otherwise.
const char* serial_resolve_port(const char* name);

// An extra descriptor every wait of this port watches: when it becomes
// readable (a pipe a Ctrl-C handler writes to), waits end at once, so the
// caller's cancel test must then say stop. -1: none.
void serial_watch_fd(serial_port* pPort, int fd);

// Line speed, parity code, word length 5..8 and stop bits 1 or 2; raises
// DTR and RTS again, as some drivers drop them on a change. The settings
// are read back: 0 only when the device holds exactly what was asked, -1
// when the driver refused or changed any of them (the port then must not
// be used at the speed the caller needs).
int serial_set_line(serial_port* pPort, long baud, int parity, int word_length, int stop_bits);

// Queues one character for sending: 0, or -1 when the transmit queue is
// full or the line is lost.
int serial_send_char(serial_port* pPort, int c);
// Queues a buffer; returns how many characters were queued.
long serial_send_buffer(serial_port* pPort, const char* buf, long len);

// 1 when the transmit queue is empty and the device has shifted out the
// last character (as far as its driver can tell), 0 while characters are
// still on their way, serial_line_lost or serial_unplugged once the line
// is lost.
int serial_tx_empty(serial_port* pPort);

// Waits, without spinning, until the transmitter can have made progress,
// something watched has input, or about one character time has passed.
// For the callers that poll serial_tx_empty and their cancel test in turn.
void serial_tx_wait(serial_port* pPort);

// Sleeps for us microseconds whatever the port receives meanwhile, or
// less once something watched besides the port has input (a key, the
// descriptor of serial_watch_fd) or the line is lost: for a caller that
// would rather take several records at once than wake for each character,
// and must still see a key or a cancel at once.
void serial_rest(serial_port* pPort, long us);

// The next received byte, serial_nothing_waiting, serial_line_lost or
// serial_unplugged.
int serial_take_char(serial_port* pPort);

// Received characters not yet taken: the receive queue's and the driver's.
// For a caller that would rather wait for a whole record than wake for each
// character of it.
long serial_rx_waiting(serial_port* pPort);

// Waits up to max_ticks ticks for a received byte. Before each look at the
// receive queue abort (when not empty) is asked; true ends the wait with
// serial_aborted. Returns the byte, serial_timed_out, serial_aborted,
// serial_line_lost or serial_unplugged. The ticks are measured on the host's clock: the wait is
// for something outside the program.
int serial_wait_for_char(serial_port* pPort, unsigned long max_ticks,
                         const std::function<bool()>& abort);

// Puts back the line settings and modem lines found at opening, gives up
// the exclusive use, removes the lock file and closes. Characters still
// queued are dropped. Returns 0; a null handle is ignored.
int serial_close(serial_port* pPort);
