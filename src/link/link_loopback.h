// The test of a cable whose transmit and receive are joined: every byte
// value 0 to 255, then a few byte records as a write frames them and the
// wake CR and read command as a read sends them, each character sent alone
// and waited for until it comes back. The records and the read command
// are the link core's own (link_write and link_read run on a line that
// checks each character's echo), so what passes here is the very framing
// the radio gets. A loopback proves the framing and the wiring, not the
// radio.
#pragma once

#include <functional>

#include "link/link_transport.h"

namespace link_loopback_wire {
// How long each character may take to come back: its own time on the
// line and its echo's at 1200 baud, and room for a USB adapter's latency
// and the host's scheduling, in the serial layer's ticks (about 165 ms).
inline constexpr unsigned long deadline_ticks = 3;
// A character not back by the deadline is still waited for this much
// longer (about 1.1 s), to tell one that came late from one that never came.
inline constexpr unsigned long late_ticks = 20;
}  // namespace link_loopback_wire

// How a loopback test ended.
enum class loopback_verdict {
    sound,      // every character came back unchanged and in time, and nothing more
    damaged,    // a character came back as another value
    missing,    // a character did not come back
    late,       // a character came back after its deadline
    extra,      // something came back after the last character
    line_lost,  // the device went away
    cancelled,  // the cancel test said stop
};

// Where a character belongs: the sweep of byte values, a byte record, or
// the read's wake CR and command.
enum class loopback_part { bytes, records, read_command };

struct loopback_options {
    std::function<bool()> cancel;  // true: stop now (may be empty)
};

struct loopback_report {
    loopback_verdict verdict = loopback_verdict::sound;
    int characters = 0;  // characters the test sends, in all
    int echoed = 0;      // of them, those that came back unchanged and in time
    // The character at fault (damaged, missing, late; -1 for extra), its
    // part and its place in that part (0-based: the byte value, the
    // character of the records, the wake CR being 0 of the read command),
    // what came back instead (damaged; late: the character that came late;
    // extra: the one that came after the last) and for a late one after
    // how long.
    int sent = -1;
    int received = -1;
    loopback_part part = loopback_part::bytes;
    int position = -1;
    long late_ms = 0;
    long deadline_ms = 0;  // the deadline each character had
    // Round trips of the characters that came back right, in ms: median
    // and worst; 0 when none came back.
    long median_ms = 0;
    long worst_ms = 0;
};

// Runs the test on an open line (1200 8N1) and says how it went; the first
// fault ends it. The cancel test is asked before every look for an echo.
loopback_report link_loopback(link_transport& line, const loopback_options& options);
