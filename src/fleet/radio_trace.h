// A trace of the serial line: every character sent and received on every
// port, with its time, in hex and as text, and every wait and time-out,
// for telling a bad cable from a radio that is not in programming mode.
// Kept in memory while the ports run and written whole at the end, the way
// every output file is written.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "link/link_core.h"

class radio_trace {
  public:
    // started: the wall-clock time the header names; start_us: the same
    // moment on the clock the events are timed with.
    radio_trace(const std::string& started, std::uint64_t start_us);

    // One event of the link on the port labelled port, at at_us.
    void event(const std::string& port, link_event kind, int value, std::uint64_t at_us);
    // A line of our own: a phase starting, a result.
    void note(const std::string& port, const std::string& text, std::uint64_t at_us);

    std::string text() const;

  private:
    void line(const std::string& port, const std::string& what, std::uint64_t at_us);

    std::uint64_t start_us_;
    mutable std::mutex m_;
    std::string text_;
};

// The clock trace events are timed with: microseconds, monotonic.
std::uint64_t trace_clock_us();

// How one character shows in the trace: "30 '0'", "0D CR", "FF".
std::string trace_character(int c);
