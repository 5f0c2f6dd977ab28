#include "link/link_core.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "link/link_image_extent.h"
#include "platform/timing.h"

namespace {

using namespace link_wire;

constexpr const char* end_command = "0000MB\r";
// At most the rest of a record after its first character and fifteen
// records more are waited for at once, at the line's speed (925 ms).
constexpr int gathered_records = 16;

// The wait for the rest of the record whose first character has come and
// for the records after it, as many of the radio's 2048 as are still to
// come, at most gathered_records in all.
int record_gather_ms(int records_taken) {
    const int coming = std::clamp(static_cast<int>(e2_size) - records_taken, 1, gathered_records);
    return (coming * record_length - 1) * character_bits * 1000 / static_cast<int>(line_baud);
}
constexpr char read_command[] = "CCCC00\r";
// One character on the line, and the silence that ends a read.
constexpr double char_ms = character_bits * 1000.0 / line_baud;
constexpr double silence_ms = silence_ticks * serial_tick_ms;

bool cancel_asked(const link_options& o) {
    return o.cancel && o.cancel();
}

void trace(const link_options& o, link_event e, int value) {
    if (o.trace) o.trace(e, value);
}

void pause(const link_options& o, int ms) {
    trace(o, link_event::wait, ms);
    timing::delay_ms(ms);
}

void enter(const link_options& o, link_outcome& out, link_step s) {
    out.step = s;
    if (o.step) o.step(s);
}

// How a lost line ended a transfer: the device gone, or the line failed.
link_result loss(int result) {
    return result == serial_unplugged ? link_result::unplugged : link_result::line_lost;
}

// Why fewer characters than asked were queued: the loss the line reports,
// or a line that takes no more though it is still there.
link_result short_send(link_transport& line) {
    const int empty = line.tx_empty();
    return serial_is_lost(empty) ? loss(empty) : link_result::line_lost;
}

// Queues characters and waits until they have left the line, asking the
// cancel test on every look. done, cancelled (the characters may still be
// on their way), line_lost or unplugged.
link_result send_and_drain(link_transport& line, const char* text, int len, const link_options& o) {
    if (line.send(text, len) != len) return short_send(line);
    for (int i = 0; i < len; ++i) trace(o, link_event::sent, static_cast<unsigned char>(text[i]));
    for (;;) {
        int empty = line.tx_empty();
        if (serial_is_lost(empty)) return loss(empty);
        if (cancel_asked(o)) return link_result::cancelled;
        if (empty) return link_result::done;
        line.tx_wait();
    }
}

// One character of a write: queued, waited for until it has left the line,
// then the pace. A cancel seen meanwhile stops the write only once the
// character is out; the test is asked on every look even after it said
// stop, so a caller that reads keys in it keeps the keyboard drained.
// The pace is measured from the moment the character was seen to have
// left and ends at a moment on the clock, so the work done after that
// look (the cancel test, a trace, the screen) is part of the pause and
// never adds to it: a long write keeps the radio's pace instead of
// drifting behind it.
link_result send_paced(link_transport& line, char c, const link_options& o) {
    if (line.send(&c, 1) != 1) return short_send(line);
    trace(o, link_event::sent, static_cast<unsigned char>(c));
    bool stop = false;
    for (;;) {
        int empty = line.tx_empty();
        if (serial_is_lost(empty)) return loss(empty);
        if (empty) break;
        if (cancel_asked(o)) stop = true;
        line.tx_wait();
    }
    const std::uint64_t left_us = timing::now_us();
    if (!stop && cancel_asked(o)) stop = true;
    if (stop) return link_result::cancelled;
    trace(o, link_event::wait, o.pace_ms);
    timing::delay_until_us(left_us + static_cast<std::uint64_t>(std::max(o.pace_ms, 0)) * 1000u);
    return link_result::done;
}

// Record i of a write: image byte i, or the end command after the last.
void format_record(const unsigned char* image, int i, int length, char (&record)[16]) {
    if (i < length)
        std::snprintf(record, sizeof record, "%04X%02X\r", static_cast<unsigned>(i),
                      static_cast<unsigned>(image[i]));
    else
        std::snprintf(record, sizeof record, "%s", end_command);
}

int hex_digit(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The value of len hex digits, or -1 when one of them is not a hex digit.
int hex_field(const unsigned char* s, int len) {
    int value = 0;
    for (int i = 0; i < len; ++i) {
        int d = hex_digit(s[i]);
        if (d < 0) return -1;
        value = value << 4 | d;
    }
    return value;
}

// Takes records until the radio falls silent.
link_outcome collect_records(link_transport& line, link_record_collector& r, const link_options& o,
                             link_outcome out) {
    const int silence_wait_ms = static_cast<int>(silence_ms + 0.5);
    auto abort = [&o] { return cancel_asked(o); };
    for (;;) {
        int c = line.wait_for_char(silence_ticks, abort);
        if (c == serial_aborted) return r.finish(out, link_result::cancelled);
        if (serial_is_lost(c)) return r.finish(out, loss(c));
        if (c == serial_timed_out) {
            trace(o, link_event::timed_out, silence_wait_ms);
            // Silence before a single record is a radio that did not answer.
            if (r.records() == 0) return r.finish(out, link_result::no_answer);
            return r.finish(out, link_result::done);
        }
        trace(o, link_event::received, c);
        const link_record_collector::taken t = r.take(static_cast<unsigned char>(c));
        // The radio sends its records back to back: once a record's first
        // character is here and little else is, the next few records are a
        // known time away. Sleeping for them wakes the program once for
        // several records instead of once a character, which is what lets a
        // fleet be read for almost no processor time; the queues hold far
        // more than that, and the silence that ends a read is still timed
        // from the last character. A key or a cancel ends the sleep at once.
        if (r.pending() == 1 && line.rx_waiting() < record_length - 1)
            line.rest_ms(record_gather_ms(r.records()));
        if (t == link_record_collector::taken::part) continue;
        if (o.progress) o.progress({r.records(), std::max(r.records(), e2_size)});
        if (t == link_record_collector::taken::bad_record)
            return r.finish(out, link_result::read_error);
    }
}

}  // namespace

link_record_collector::link_record_collector(unsigned char (&image)[e2_size]) : image_(image) {
    std::memset(image, 0xFF, e2_size);
}

link_record_collector::taken link_record_collector::take(unsigned char c) {
    record_[position_++] = c;
    if (position_ < record_length) return taken::part;
    position_ = 0;
    ++records_;
    if (record_[6] != '\r') return taken::bad_record;
    const int addr = hex_field(record_, 4);
    const int data = hex_field(record_ + 4, 2);
    if (addr < 0 || data < 0 || addr >= e2_size) return taken::bad_record;
    image_[addr] = static_cast<unsigned char>(data);
    arrived_[addr] = true;
    return taken::record;
}

link_outcome link_record_collector::finish(link_outcome out, link_result result) const {
    const image_extent e = image_extent_of(image_, arrived_);
    out.records = records_;
    out.bytes = e.arrived;
    out.expected = e.held;
    out.expected_exact = e.exact;
    out.result = result;
    if (result == link_result::done && e.arrived < e.held) out.result = link_result::incomplete;
    return out;
}

int link_image_length(const unsigned char* image) {
    return image_extent_of(image, nullptr).end;
}

double link_write_ms_left(int done, int total, int pace_ms) {
    if (total <= 0 || done >= total) return 0;
    done = std::max(done, 0);
    const int image_records = total - 2;  // then the end command twice
    double ms = static_cast<double>(total - done) * record_length * (char_ms + std::max(pace_ms, 0));
    if (done <= image_records) ms += first_end_pause_ms;
    if (done <= image_records + 1) ms += second_end_pause_ms;
    return ms;
}

double link_read_ms_left(int done, int total) {
    if (total <= 0 || done >= total) return 0;
    done = std::max(done, 0);
    double ms = static_cast<double>(total - done) * record_length * char_ms + silence_ms;
    // Before the first record: the wake CR, its pause and the read command.
    if (done == 0) ms += wake_pause_ms + (1 + record_length) * char_ms;
    return ms;
}

link_outcome link_write(link_transport& line, const unsigned char* image, int length,
                        const link_options& options) {
    length = std::clamp(length, 0, static_cast<int>(e2_size));
    link_outcome out;
    enter(options, out, link_step::write);
    const int records = length + 2;
    for (int i = 0; i < records; ++i) {
        if (options.progress) options.progress({i, records});
        if (i == length) pause(options, first_end_pause_ms);
        if (i == length + 1) pause(options, second_end_pause_ms);
        char record[16];
        format_record(image, i, length, record);
        for (const char* c = record; *c; ++c) {
            link_result r = send_paced(line, *c, options);
            if (r != link_result::done) {
                out.result = r;
                return out;
            }
        }
        out.records = i + 1;
        out.bytes = std::min(i + 1, length);
    }
    if (options.progress) options.progress({records, records});
    return out;
}

link_outcome link_read(link_transport& line, unsigned char (&image)[e2_size],
                       const link_options& options) {
    link_record_collector r(image);
    link_outcome out;
    enter(options, out, link_step::wake);
    link_result sent = send_and_drain(line, "\r", 1, options);
    if (sent != link_result::done) return r.finish(out, sent);
    pause(options, wake_pause_ms);
    for (;;) {
        int c = line.take_char();
        if (c == serial_nothing_waiting) break;
        if (serial_is_lost(c)) return r.finish(out, loss(c));
        trace(options, link_event::received, c);
    }
    enter(options, out, link_step::command);
    sent = send_and_drain(line, read_command, record_length, options);
    if (sent != link_result::done) return r.finish(out, sent);
    enter(options, out, link_step::records);
    return collect_records(line, r, options, out);
}

serial_port* link_open(const char* device_path, int options, link_open_info* info) {
    link_open_info dummy;
    if (!info) info = &dummy;
    *info = link_open_info{};
    serial_port* port =
        serial_open_path(device_path, link_queue_size, link_queue_size, options, &info->open);
    if (!port) return nullptr;
    if (serial_set_line(port, line_baud, parity_none, 8, 1) != 0) {
        serial_close(port);
        info->line_refused = true;
        return nullptr;
    }
    return port;
}

std::string link_open_failure(const char* device_path, const link_open_info& info) {
    if (info.line_refused)
        return std::string(device_path ? device_path : "the port") + " does not take 1200 baud 8N1";
    return serial_open_failure(device_path, info.open);
}
