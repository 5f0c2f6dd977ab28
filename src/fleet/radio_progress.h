// Progress of the radios on standard error. On a terminal: a table, one
// line per port (port, unit, phase, bar, percent, elapsed time, time
// left), redrawn in place a few times a second, with messages printed above
// it. Otherwise: one plain line per phase change and per 10 %.
//
// Time left is the link core's figure for each phase (link_write_ms_left,
// link_read_ms_left), from the line's pacing.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "link/link_core.h"

enum class radio_phase { waiting, backup, write, verify, read, finished };

const char* radio_phase_name(radio_phase p);

// The pacing a transfer follows.
struct radio_pacing {
    int pace_ms = 30;
};

// Milliseconds a phase still takes with done of total records behind it
// (a write's total counts the two end commands; a read's is the radio's
// memory), as the link core reckons it. done 0 is the whole phase.
double phase_ms_left(radio_phase p, int done, int total, const radio_pacing& pacing);

// 0:07, 2:16, 1:02:03.
std::string format_duration(double ms);

// What the table shows of one port.
struct progress_port {
    std::string port;
    std::string unit;  // empty without units
    radio_phase phase = radio_phase::waiting;
    int done = 0;
    int total = 0;
    std::vector<radio_phase> later;  // the phases still to come after this one
    int write_total = 0;             // records of the write, for time left
    std::uint64_t started_ms = 0;    // when the radio's first phase began
    std::uint64_t finished_ms = 0;
    std::string outcome;  // once finished: "verified", "FAILED: no answer" ...
    int last_tenth = -1;  // plain lines: the last 10 % told
};

// One line of the table, at most width characters.
std::string progress_table_line(const progress_port& p, std::uint64_t now_ms,
                                const radio_pacing& pacing, int port_width, int width);

class radio_progress {
  public:
    // mode: table on a terminal, plain lines, or nothing but messages.
    enum class mode { table, plain, quiet };

    radio_progress(std::FILE* out, mode m, const radio_pacing& pacing,
                   std::function<std::uint64_t()> now_ms);
    ~radio_progress();

    // Ports are added before start(); returns the port's index.
    int add_port(const std::string& port, const std::string& unit);
    // Sets the phases a port will run, in order, and the records its write has.
    void plan(int i, const std::vector<radio_phase>& phases, int write_records);
    void start();
    // The port i enters phase p.
    void begin_phase(int i, radio_phase p);
    void update(int i, int done, int total);
    void finish(int i, const std::string& outcome);
    // A line for the person, printed above the table: "qor: THING: text".
    // Once the stream cannot be written (its reader gone) lines are
    // dropped and the radios go on.
    void message(const std::string& thing, const std::string& text);
    // The last drawing; the table stays on the screen.
    void stop();
    // As stop(), for a question asked below the table: start() then draws
    // the table anew under it.
    void hold();

    // The lines the table would show now (for tests and the last drawing).
    std::vector<std::string> table_lines();

  private:
    std::vector<std::string> lines_locked();
    std::string redraw_locked();
    void draw();
    void emit(const std::string& text);
    void ticker();

    std::FILE* out_;
    mode mode_;
    radio_pacing pacing_;
    std::function<std::uint64_t()> now_;
    // The ports' state is kept under m_, which the port threads take once a
    // record; the stream is written under out_m_ alone (taken before m_ when
    // both are held), so a stalled terminal holds up the display, never a
    // transfer.
    std::mutex m_;
    std::mutex out_m_;
    std::vector<progress_port> ports_;
    bool out_gone_ = false;  // the stream failed; under out_m_
    int drawn_ = 0;          // table lines on the screen below the cursor's line
    bool running_ = false;
    std::condition_variable wake_;
    std::thread ticker_;
};
