// The radio protocol without a screen: the paced write of an image and the
// read back, on an open port, with a cancel test and a progress callback.
// The full-screen keys '5' and 'R' and the command line are front ends on
// it. (Interface agreed between the link and the command line; its
// implementation lives in link_core.cpp.)
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "encoding/personality.h"
#include "platform/serial_port.h"

// How a transfer ended.
enum class link_result {
    done,        // write: every record and both end commands sent; read: a complete image
    cancelled,   // the cancel test said stop (after a whole character, never half of one)
    no_answer,   // read: the radio said nothing
    read_error,  // read: a broken record (terminator, hex digit, address)
    incomplete,  // read: the radio fell silent before the image its header describes was all there
    line_lost,   // the device went away
};

// What a transfer reports as it goes: bytes of the image done of the
// bytes it has (a write counts the records sent, the two end commands
// included; a read counts the records received).
struct link_progress {
    int done;
    int total;
};

// One character on the wire or one wait, for a trace of the line.
enum class link_event { sent, received, wait, timed_out };

struct link_options {
    int pace_ms = 30;  // the pause after each character sent; the radio needs 30
    std::function<bool()> cancel;                      // true: stop now (may be empty)
    std::function<void(const link_progress&)> progress;  // may be empty
    std::function<void(link_event, int value)> trace;  // character, or the wait in ms; may be empty
};

struct link_outcome {
    link_result result = link_result::done;
    int bytes = 0;         // image bytes written, or received
    int expected = 0;      // read: the bytes the received header says the image holds
};

// Image bytes a write sends for the image as it stands: the header, 16 per
// channel of its channel count, 144 per system of its repeater table (as
// the image's own header and trunked channels describe them), never more
// than 2048.
int link_image_length(const unsigned char* image);

// Sends image bytes 0..length-1 as records, paced, then the end command
// twice. The port is open and set to 1200 8N1; it is left open.
link_outcome link_write(serial_port* port, const unsigned char* image, int length,
                        const link_options& options);

// Wakes the radio, asks for its memory and fills image (first erased to
// 0xFF) with what comes until the radio falls silent; done only when the
// header and every byte it says the image holds have arrived.
link_outcome link_read(serial_port* port, unsigned char (&image)[e2_size],
                       const link_options& options);
