// The radio protocol without a screen: the paced write of an image and the
// read back, on an open port, with a cancel test and a progress callback.
// The full-screen keys '5' and 'R' and the command line are front ends on
// it. The core reaches the line only through a link_transport
// (link_transport.h): the serial port in the program, a line in memory in
// its tests.
//
// Transfers may run in several threads at once, one port each: nothing is
// shared between them but the timing service (platform/timing.h) their
// pauses sleep through, which must then be the real one, and the callbacks
// each caller gives. Every wait sleeps; none spins.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "encoding/personality.h"
#include "link/link_transport.h"
#include "platform/serial_port.h"

// The wire's timing, for the core and for whoever tells how long a
// transfer takes.
namespace link_wire {
inline constexpr int record_length = 7;    // "AAAADD\r", and the read command "CCCC00\r"
inline constexpr long line_baud = 1200;    // 8N1
inline constexpr int character_bits = 10;  // start, 8 data, stop
// The end command needs a moment more than a character, and longer still
// the second time.
inline constexpr int first_end_pause_ms = 50;
inline constexpr int second_end_pause_ms = 800;
// After the wake CR the radio needs a second before it takes a command;
// whatever it says meanwhile is not part of the image.
inline constexpr int wake_pause_ms = 1000;
// The radio has finished when it stays silent this many ticks (about 1.1 s).
inline constexpr unsigned long silence_ticks = 20;
}  // namespace link_wire

// How a transfer ended.
enum class link_result {
    done,        // write: every record and both end commands sent; read: a complete image
    cancelled,   // the cancel test said stop (after a whole character, never half of one)
    no_answer,   // read: the radio said nothing
    read_error,  // read: a broken record (terminator, hex digit, address)
    incomplete,  // read: the radio fell silent before the image its header describes was all there
    line_lost,   // the line failed while the device stayed (an error of its own)
    unplugged,   // the device went away (EIO, ENXIO, a hang-up, its node gone)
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

// Where a transfer is: a write has one step; a read sends the wake
// character, then the read command, then takes the radio's records.
enum class link_step { write, wake, command, records };

struct link_options {
    int pace_ms = 30;              // the pause after each character sent; the radio needs 30
    std::function<bool()> cancel;  // true: stop now (may be empty)
    std::function<void(const link_progress&)> progress;  // may be empty
    std::function<void(link_event, int value)> trace;  // character, or the wait in ms; may be empty
    std::function<void(link_step)> step;               // told as each step begins; may be empty
};

struct link_outcome {
    link_result result = link_result::done;
    int bytes = 0;     // write: image bytes sent whole; read: of the expected, those that came
    int expected = 0;  // read: the bytes the received header says the image holds
    // read: false when the bytes that tell the image's length did not all
    // come, so that expected is only a lower bound
    bool expected_exact = true;
    link_step step = link_step::write;  // the step the transfer ended in
    int records = 0;                    // records sent (end commands included) or received
};

// The queues a radio port is opened with.
constexpr long link_queue_size = 300;

struct link_open_info {
    serial_open_info open;      // why the port could not be had
    bool line_refused = false;  // it opened, but the driver would not take 1200 baud 8N1
};

// Opens a device for a transfer: the radio's queues, 1200 baud 8N1 checked
// by reading the settings back. options as serial_open_path takes them
// (serial_watch_keyboard for the full-screen program, 0 for the command
// line). Null when the port cannot be had or refuses the line (then it is
// closed again, its settings put back); info (may be null) says why.
serial_port* link_open(const char* device_path, int options, link_open_info* info);

// One line saying why link_open failed, as serial_open_failure words it,
// or that the device does not take 1200 baud 8N1.
std::string link_open_failure(const char* device_path, const link_open_info& info);

// Time left, from the line's pacing rather than guesses, for the progress
// display and the dry run; done 0 is the whole transfer, and nothing is
// left once done reaches total. A write with done of its total records
// sent (total counts the end command twice) still sends 7 characters a
// record, each its line time at 1200 baud and the pace after it, and waits
// the pauses before the end commands still to come.
double link_write_ms_left(int done, int total, int pace_ms);
// A read with done of total records received still takes the records to
// come at line speed and the silence that ends it; before its first record
// also the wake CR, the wake pause and the read command.
double link_read_ms_left(int done, int total);

// Image bytes a write sends for the image as it stands: the header, 16 per
// channel of its channel count, 144 per system of its repeater table (as
// the image's own header and trunked channels describe them), never more
// than 2048.
int link_image_length(const unsigned char* image);

// Sends image bytes 0..length-1 (length 0..2048) as records, paced, then
// the end command twice. The line is open (a port set to 1200 8N1) and is
// left open. Progress is told before each record (done: the records sent) and
// once more with done == total when everything went. The cancel test is
// asked while each character leaves; it stops the write once that
// character is out, so the radio never sees half of one.
link_outcome link_write(link_transport& line, const unsigned char* image, int length,
                        const link_options& options);

// The part of a read that needs no port and no clock: the characters the
// radio sends once the read command is out, gathered into records of
// "AAAADD\r" and stored in the image, and what the image then holds of what
// its own header says it holds. link_read feeds it every character as it
// comes, so whatever fills an image here fills it in a read.
class link_record_collector {
  public:
    // Erases image to 0xFF, as an erased radio's memory reads.
    explicit link_record_collector(unsigned char (&image)[e2_size]);
    link_record_collector(const link_record_collector&) = delete;
    link_record_collector& operator=(const link_record_collector&) = delete;

    enum class taken {
        part,        // the character is part of a record still on its way
        record,      // it ended a record, now stored in the image
        bad_record,  // it ended one that is no record: no CR in seventh place, a
                     // character that is not a hex digit, or an address beyond the
                     // image. The read ends there; nothing of it was stored.
    };
    taken take(unsigned char c);

    int records() const { return records_; }  // whole records taken, a bad one included
    int pending() const { return position_; }  // characters of the record on its way

    // The read's outcome once it ends with result: records, the bytes the
    // header says the image holds and those of them that came; done turns
    // into incomplete while any is missing.
    link_outcome finish(link_outcome out, link_result result) const;

  private:
    unsigned char* image_;
    bool arrived_[e2_size] = {};
    unsigned char record_[link_wire::record_length] = {};
    int position_ = 0;
    int records_ = 0;
};

// Wakes the radio, asks for its memory and fills image (first erased to
// 0xFF) with what comes until the radio falls silent; done only when the
// header and every byte it says the image holds have arrived. The cancel
// test is asked while the wake and the command leave and before every
// look for a received character. Progress is told after each record (done:
// the records received, of the 2048 a radio sends). On every result image
// holds what came, so a caller that must keep its old image reads into a
// copy.
link_outcome link_read(link_transport& line, unsigned char (&image)[e2_size],
                       const link_options& options);
