// Programming the radio and reading it back over the serial port. Both run
// in the prompt box on top of the main screen, report on the help line and
// keep watching the keyboard, so ESC always ends them.
//
// The wire: byte records "AAAADD\r" (address, value, CR; upper-case hex
// from the PC) both ways; a write ends with "0000MB\r" twice; a read starts
// with a wake CR and then "CCCC00\r", and the radio answers with records
// until it falls silent. The line is 1200 baud, 8N1. Both are front ends on
// the link core (link_core.h), which knows nothing of the screen.
#pragma once

#include "encoding/personality.h"
#include "platform/console.h"
#include "platform/serial_port.h"

// Opens a port as both transfers do (link_open's queues, watching the
// keyboard) without setting the line: the port dialog's test, so that a
// port it accepts is one a transfer can open. info (may be null) says why
// an open failed.
serial_port* open_radio_port(unsigned com_port, serial_open_info* info = nullptr);

// The help-line text of a port that could not be opened, ending in tail:
// the process that holds it when a lock file names one, otherwise "Port
// not available!".
void port_refusal_text(const serial_open_info& info, const char* tail, char (&text)[81]);

// The start both transfers share: the prompt box, a key (ESC cancels), the
// port opened by link_open, set to 1200 baud 8N1 and the settings read
// back. Null when
// cancelled, when the port is not available or when it will not take the
// line (told on the help line with a beep); the text state is then as
// ti_save holds it.
serial_port* begin_transfer(unsigned com_port, const text_info& ti_save);

// The help line of a transfer whose device went away (an adapter pulled).
inline constexpr const char* port_went_away_message =
    "Port went away (cable unplugged?), type a key to continue";

// Bytes of p's image a write sends: the header, 16 per channel before the
// first unprogrammed one and 144 per system before the first unused one,
// never more than the 2048 bytes the image has.
int radio_image_length(const personality& p);

// Sends the used part of image, the image built from p, paced one
// character at a time, then the end command twice. Always 0.
int write_to_radio(const personality& p, const unsigned char* image, unsigned com_port);

// Reads the radio into an image of its own, erased first, and copies it
// into target only when it is complete: 0 when the header and every byte it
// says the image holds came before the radio fell silent; 1, target
// untouched, when nothing usable was read (cancelled, no port, aborted, no
// data, a broken record, an incomplete image, the line lost).
int read_from_radio(unsigned char* target, unsigned com_port);

// The read of a verify: read_from_radio's prompt, progress and endings,
// except that a complete read ends at once, the port closed and the console
// state put back, with no message, beep or key; the caller tells what the
// image holds. 0 complete (target filled); 1 as read_from_radio.
int read_radio_to_verify(unsigned char* target, unsigned com_port);

// The abort test of a read's character waits: 1 when a key is waiting and
// it is ESC; any key waiting is consumed.
int esc_function();

// Ends every read that got as far as opening the port: beep, a key, the
// port closed, the console state put back. 0.
int radio_read_exit_cleanup(serial_port* pPort, text_info ti_save);
