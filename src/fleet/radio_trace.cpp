/*
 * Builds the trace as one growing string that several threads may append to. event and note shape
 * their text and pass it to line, which turns the clock reading into seconds since the start and
 * adds the line under the mutex. Event times and start_us must come from the same clock, or the
 * difference means nothing.
 */
#include "fleet/radio_trace.h"

#include <time.h>

#include <cstdio>

namespace {

struct control_name {
    int c;
    const char* name;
};
constexpr control_name control_names[] = {
    {0x00, "NUL"}, {0x0A, "LF"}, {0x0D, "CR"}, {0x1B, "ESC"}, {0x7F, "DEL"},
};

}  // namespace

std::uint64_t trace_clock_us() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000000u +
           static_cast<std::uint64_t>(ts.tv_nsec) / 1000u;
}

std::string trace_character(int c) {
    char text[16];
    // Keeps the low byte, so a negative value from a signed char, such as -1, shows as FF.
    c &= 0xFF;
    if (c >= 0x20 && c < 0x7F) {
        std::snprintf(text, sizeof text, "%02X '%c'", static_cast<unsigned>(c), c);
        return text;
    }
    for (const control_name& n : control_names)
        if (n.c == c) {
            std::snprintf(text, sizeof text, "%02X %s", static_cast<unsigned>(c), n.name);
            return text;
        }
    std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(c));
    return text;
}

radio_trace::radio_trace(const std::string& started, std::uint64_t start_us) : start_us_(start_us) {
    text_ = "# qor serial trace, started " + started +
            "; seconds since then, port, > sent, < received\n";
}

void radio_trace::line(const std::string& port, const std::string& what, std::uint64_t at_us) {
    // An event timed before the start shows as zero; the unsigned subtraction would wrap to a huge
    // number.
    const std::uint64_t t = at_us >= start_us_ ? at_us - start_us_ : 0;
    char stamp[32];
    // 1234567 microseconds show as 1.234567, the seconds padded to six places so the columns line
    // up.
    std::snprintf(stamp, sizeof stamp, "%6llu.%06llu ",
                  static_cast<unsigned long long>(t / 1000000u),
                  static_cast<unsigned long long>(t % 1000000u));
    // One lock around all the appends keeps each line whole. Lines stand in the order the lock was
    // taken, which can differ slightly from their times.
    std::lock_guard<std::mutex> l(m_);
    text_ += stamp;
    text_ += port;
    text_ += ' ';
    text_ += what;
    text_ += '\n';
}

void radio_trace::event(const std::string& port, link_event kind, int value, std::uint64_t at_us) {
    switch (kind) {
        case link_event::sent:
            line(port, "> " + trace_character(value), at_us);
            break;
        case link_event::received:
            line(port, "< " + trace_character(value), at_us);
            break;
        case link_event::wait:
            line(port, "wait " + std::to_string(value) + " ms", at_us);
            break;
        case link_event::timed_out:
            line(port, "timed out after " + std::to_string(value) + " ms", at_us);
            break;
    }
}

void radio_trace::note(const std::string& port, const std::string& text, std::uint64_t at_us) {
    line(port, "-- " + text, at_us);
}

std::string radio_trace::text() const {
    std::lock_guard<std::mutex> l(m_);
    return text_;
}
