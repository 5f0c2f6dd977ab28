// The serial port the radio is cabled to, over POSIX termios. One port is
// open at a time, only for the length of one transfer. The port is opened
// for exclusive use, raw, with no flow control and the modem-status lines
// ignored; closing it puts the line settings and the modem lines back as
// they were found, so a radio keyed by a modem line is never left keyed.
//
// Nothing here blocks without also watching the keyboard: every wait is a
// poll of the port and the keyboard together, so a key typed during a
// transfer is seen at once and the transfer costs almost no processor time.
// A device that goes away (a USB adapter pulled) ends every operation with
// serial_line_lost instead of a wait for ever.
#pragma once

// Results of the receive operations besides a received byte (0..255).
constexpr int serial_nothing_waiting = 0xFE0E;
constexpr int serial_timed_out = 0xFE14;
constexpr int serial_aborted = 0xFE15;
// The device reported an I/O error or a hang-up: it is no longer there.
constexpr int serial_line_lost = 0xFE16;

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

// The abort test of a character wait, consulted on every poll before the
// receive queue is looked at; non-zero ends the wait with serial_aborted.
// ulMaxTime points at the wait's remaining ticks.
using serial_abort_test = int (*)(serial_port* pPort, unsigned long* ulMaxTime);

// For a program ended by a signal: the open port, if any, gets its saved
// line settings and modem lines back and is no longer held exclusively, so
// a radio keyed by a modem line is let go. Only calls a signal handler may
// make.
void serial_release_on_signal();

// The host device of port number 0..3 (COM1..COM4): the environment
// variable QOR_COM1..QOR_COM4 when it is set and not empty, otherwise
// /dev/ttyS0, /dev/ttyS1, /dev/ttyUSB0, /dev/ttyUSB1. Null for any other
// number.
const char* serial_device_path(int port);

// Opens port 0..3 with receive and transmit queues of the given sizes and
// raises DTR and RTS. Option flags 0 is the one mode there is. Null when the
// port cannot be had for any reason (no such device, in use by another
// program, no permission, not a terminal device); *status then holds the
// errno of the failure, and 0 after a success.
serial_port* serial_open(int port, long rx_queue_size, long tx_queue_size, int options,
                         int* status);

// Line speed, parity code, word length 5..8 and stop bits 1 or 2; raises
// DTR and RTS again, as some drivers drop them on a change. 0, or -1 when
// the driver refuses the settings.
int serial_set_line(serial_port* pPort, long baud, int parity, int word_length, int stop_bits);

// Queues one character for sending: 0, or -1 when the transmit queue is
// full or the line is lost.
int serial_send_char(serial_port* pPort, int c);
// Queues a buffer; returns how many characters were queued.
long serial_send_buffer(serial_port* pPort, const char* buf, long len);

// 1 when the transmit queue is empty and the device has shifted out the
// last character (as far as its driver can tell), 0 while characters are
// still on their way, serial_line_lost when the device is gone.
int serial_tx_empty(serial_port* pPort);

// Waits, without spinning, until the transmitter can have made progress,
// the keyboard has something, or about one character time has passed.
// For the callers that poll serial_tx_empty and the keyboard in turn.
void serial_tx_wait(serial_port* pPort);

// The next received byte, serial_nothing_waiting, or serial_line_lost.
int serial_take_char(serial_port* pPort);

// Waits up to max_ticks ticks for a received byte. Before each look at the
// receive queue abort_test (when not null) is consulted. Returns the byte,
// serial_timed_out, serial_aborted or serial_line_lost. The ticks are
// measured on the host's clock: the wait is for something outside the
// program.
int serial_wait_char(serial_port* pPort, unsigned long max_ticks, serial_abort_test abort_test);

// Puts back the line settings and modem lines found at opening, gives up
// the exclusive use and closes. Characters still queued are dropped.
// Returns 0; a null handle is ignored.
int serial_close(serial_port* pPort, int options);
