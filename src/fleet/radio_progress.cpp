/*
 * Keeps the state of each port's transfer and turns it into text for one stream, as a table
 * redrawn in place or as single plain lines. A port is added and planned, then moved along by
 * begin_phase, update and finish, which change its entry and, in plain mode, print a line. In
 * table mode they print nothing: a ticker thread reads the entries and draws them. Text that
 * depends on the entries is built under m_ and written by emit with only out_m_ held. plan() must
 * come before begin_phase() for a write, whose total is taken from it.
 */
#include "fleet/radio_progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "encoding/personality.h"
#include "link/link_core.h"
#include "platform/text_format.h"

namespace {

constexpr int redraw_ms = 250;

struct phase_name {
    radio_phase phase;
    const char* name;
};
// The order here is also the order of the counts in the summary line of lines_locked. That
// function uses the phase's value as an index into six counters, so a new phase needs a row here
// and a larger array there.
constexpr phase_name phase_names[] = {
    {radio_phase::waiting, "waiting"}, {radio_phase::backup, "backup"},
    {radio_phase::write, "write"},     {radio_phase::verify, "verify"},
    {radio_phase::read, "read"},       {radio_phase::finished, "done"},
};

bool is_read(radio_phase p) {
    return p == radio_phase::backup || p == radio_phase::verify || p == radio_phase::read;
}

// A read's records: the radio answers with its whole memory.
int read_total(int total) {
    // begin_phase leaves a read's total at 0 until update brings one; the memory size serves until
    // then, and a larger total is kept.
    return std::max(total, e2_size);
}

// The rest of the current phase plus the whole of each later one: a port halfway through its write
// with a verify to come gets half the write and a full read. A waiting port has only its later
// phases.
double port_ms_left(const progress_port& p, const radio_pacing& pacing) {
    const int total = p.phase == radio_phase::write ? p.total : read_total(p.total);
    double ms = p.phase == radio_phase::waiting ? 0 : phase_ms_left(p.phase, p.done, total, pacing);
    for (radio_phase q : p.later)
        ms += phase_ms_left(q, 0, q == radio_phase::write ? p.write_total : e2_size, pacing);
    return ms;
}

std::string padded(const std::string& s, int width) {
    if (static_cast<int>(s.size()) >= width) return s;
    return s + std::string(static_cast<std::size_t>(width - static_cast<int>(s.size())), ' ');
}

// A long port name keeps its end, where by-id names differ.
std::string fitted(const std::string& s, int width) {
    if (static_cast<int>(s.size()) <= width) return padded(s, width);
    // At width 24 the last 21 characters follow the three dots. The width must be at least 3;
    // lines_locked passes 4 or more.
    return "..." + s.substr(s.size() - static_cast<std::size_t>(width - 3));
}

}  // namespace

const char* radio_phase_name(radio_phase p) {
    for (const phase_name& n : phase_names)
        if (n.phase == p) return n.name;
    return "";
}

double phase_ms_left(radio_phase p, int done, int total, const radio_pacing& pacing) {
    if (p == radio_phase::write) return link_write_ms_left(done, total, pacing.pace_ms);
    if (is_read(p)) return link_read_ms_left(done, total);
    return 0;
}

// 7499 ms gives 0:07 and 7500 ms gives 0:08; 3723000 ms gives 1:02:03. Zero and negative times
// give 0:00.
std::string format_duration(double ms) {
    // Whole seconds, a half and more counting as one more.
    const long s = ms <= 0 ? 0 : static_cast<long>(ms / 1000.0 + 0.5);
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

std::string progress_table_line(const progress_port& p, std::uint64_t now_ms,
                                const radio_pacing& pacing, int port_width, int width) {
    std::string line = fitted(p.port, port_width) + "  ";
    if (!p.unit.empty()) line += padded("unit " + p.unit, 12) + "  ";
    const bool started = p.phase != radio_phase::waiting;
    const std::uint64_t end = p.phase == radio_phase::finished ? p.finished_ms : now_ms;
    // The times are unsigned, so an end before the start would wrap to a huge number; that case
    // counts as 0, as does a port still waiting.
    const double elapsed =
        started && end > p.started_ms ? static_cast<double>(end - p.started_ms) : 0;
    if (p.phase == radio_phase::finished) {
        line += p.outcome;
        line = padded(line, std::min(width, 60)) + "  " + format_duration(elapsed);
    } else if (!started) {
        line += "waiting";
    } else {
        const int total = p.phase == radio_phase::write ? p.total : read_total(p.total);
        // Held to 1 because a done beyond total would make the bar's count of dots negative, and
        // its cast to size_t enormous.
        const double share = total > 0 ? std::min(1.0, static_cast<double>(p.done) / total) : 0;
        const std::string tail = " " + format_duration(elapsed) + "  " +
                                 format_duration(port_ms_left(p, pacing)) + " left";
        char percent[16];
        std::snprintf(percent, sizeof percent, "%5.1f%%", 100.0 * share);
        line += padded(radio_phase_name(p.phase), 7);
        // The 10 covers the brackets, the blank after them, six characters of percent and one to
        // spare. At width 79, with 21 characters in line and 16 in tail, room is 32 and the bar is
        // held to 30.
        const int room = width - static_cast<int>(line.size() + tail.size()) - 10;
        const int bar = std::clamp(room, 10, 30);
        const int filled = static_cast<int>(share * bar);
        line += "[" + std::string(static_cast<std::size_t>(filled), '#') +
                std::string(static_cast<std::size_t>(bar - filled), '.') + "] " + percent + tail;
    }
    // The bar's minimum of 10 can push the line past a narrow width. redraw_locked counts one
    // screen row per line, so a wrapped line would spoil its cursor movement.
    if (static_cast<int>(line.size()) > width) line.resize(static_cast<std::size_t>(width));
    return line;
}

radio_progress::radio_progress(std::FILE* out, mode m, const radio_pacing& pacing,
                               std::function<std::uint64_t()> now_ms)
    : out_(out), mode_(m), pacing_(pacing), now_(std::move(now_ms)) {}

radio_progress::~radio_progress() {
    stop();
}

int radio_progress::add_port(const std::string& port, const std::string& unit) {
    std::lock_guard<std::mutex> l(m_);
    progress_port p;
    p.port = port;
    p.unit = unit;
    ports_.push_back(p);
    // The index stays good for later calls because ports are only appended.
    return static_cast<int>(ports_.size()) - 1;
}

void radio_progress::plan(int i, const std::vector<radio_phase>& phases, int write_records) {
    std::lock_guard<std::mutex> l(m_);
    ports_[static_cast<std::size_t>(i)].later = phases;
    ports_[static_cast<std::size_t>(i)].write_total = write_records;
}

std::vector<std::string> radio_progress::table_lines() {
    std::lock_guard<std::mutex> l(m_);
    return lines_locked();
}

// The caller holds m_, which is not recursive and so cannot be taken again here.
std::vector<std::string> radio_progress::lines_locked() {
    const std::uint64_t now = now_();
    int port_width = 4;
    for (const progress_port& p : ports_)
        port_width = std::max(port_width, static_cast<int>(p.port.size()));
    port_width = std::min(port_width, 24);
    int w = 79, rows = 24;
    winsize ws{};
    if (ioctl(fileno(out_), TIOCGWINSZ, &ws) == 0) {
        if (ws.ws_col > 20) w = ws.ws_col - 1;
        if (ws.ws_row > 4) rows = ws.ws_row;
    }
    // A table taller than the screen could not be redrawn in place: the
    // ports beyond it are summed up on the last line.
    const std::size_t shown = std::min(ports_.size(), static_cast<std::size_t>(rows - 2));
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < shown; ++i) {
        // The last row is kept for the summary: 30 ports on 24 rows make shown 22, so 21 ports get
        // a line and the last says "and 9 more:".
        if (i + 1 == shown && shown < ports_.size()) break;
        lines.push_back(progress_table_line(ports_[i], now, pacing_, port_width, w));
    }
    if (shown < ports_.size()) {
        int counts[6] = {};
        for (std::size_t i = lines.size(); i < ports_.size(); ++i)
            ++counts[static_cast<int>(ports_[i].phase)];
        std::string rest = "and " + std::to_string(ports_.size() - lines.size()) + " more:";
        for (const phase_name& n : phase_names)
            if (int c = counts[static_cast<int>(n.phase)])
                rest += " " + std::to_string(c) + " " + n.name;
        lines.push_back(rest.substr(0, static_cast<std::size_t>(w)));
    }
    return lines;
}

// The table drawn again in place of the one on the screen.
std::string radio_progress::redraw_locked() {
    if (mode_ != mode::table) return "";
    std::string text;
    // Moves the cursor up to the first row of the old table. With drawn_ at 0 there is none, and
    // the table starts where the cursor stands.
    if (drawn_ > 0) text += "\x1b[" + std::to_string(drawn_) + "A\r";
    const std::vector<std::string> lines = lines_locked();
    for (const std::string& line : lines) text += "\x1b[2K" + line + "\n";
    drawn_ = static_cast<int>(lines.size());
    return text;
}

// With out_m_ held. Once the stream fails (its reader gone, its terminal
// hung up, its disk full) nothing more is written to it: the radios go on
// without a display. A write a signal cut short loses only its own text.
void radio_progress::emit(const std::string& text) {
    if (text.empty() || out_gone_) return;
    // Cleared so that the EINTR test below sees this write's error and not one left by an earlier
    // call.
    errno = 0;
    const bool written = std::fputs(text.c_str(), out_) != EOF && std::fflush(out_) == 0;
    if (written) return;
    if (errno != EINTR) out_gone_ = true;
    std::clearerr(out_);
}

void radio_progress::draw() {
    // Held from building the text to writing it, so that drawings reach the stream in the order in
    // which they changed drawn_.
    std::lock_guard<std::mutex> o(out_m_);
    if (out_gone_) return;
    std::string text;
    {
        std::lock_guard<std::mutex> l(m_);
        text = redraw_locked();
    }
    emit(text);
}

void radio_progress::ticker() {
    std::unique_lock<std::mutex> l(m_);
    while (running_) {
        wake_.wait_for(l, std::chrono::milliseconds(redraw_ms));
        if (!running_) break;
        // draw() takes out_m_ and then m_ itself, so keeping m_ here would deadlock.
        l.unlock();
        draw();
        l.lock();
    }
}

void radio_progress::start() {
    {
        std::lock_guard<std::mutex> l(m_);
        // Assigning a new thread over one not yet joined would terminate the program, so a second
        // start() does nothing.
        if (mode_ != mode::table || running_) return;
        running_ = true;
    }
    draw();
    ticker_ = std::thread([this] { ticker(); });
}

void radio_progress::begin_phase(int i, radio_phase p) {
    std::string line;
    {
        std::lock_guard<std::mutex> l(m_);
        progress_port& port = ports_[static_cast<std::size_t>(i)];
        // Set only on leaving waiting, so the elapsed time runs across phases.
        if (port.phase == radio_phase::waiting) port.started_ms = now_();
        port.phase = p;
        port.done = 0;
        port.total = p == radio_phase::write ? port.write_total : 0;
        port.last_tenth = 0;
        auto next = std::find(port.later.begin(), port.later.end(), p);
        // Phases skipped on the way go too: with backup, write and verify planned, beginning the
        // write leaves only verify. A phase not in the plan leaves the list as it is.
        if (next != port.later.end()) port.later.erase(port.later.begin(), next + 1);
        if (mode_ != mode::plain) return;
        const std::string unit = port.unit.empty() ? "" : "unit " + port.unit + ": ";
        line = "qor: " + port.port + ": " + unit + radio_phase_name(p) + ", about " +
               format_duration(port_ms_left(port, pacing_)) + "\n";
    }
    std::lock_guard<std::mutex> o(out_m_);
    emit(line);
}

void radio_progress::update(int i, int done, int total) {
    std::string line;
    {
        std::lock_guard<std::mutex> l(m_);
        progress_port& port = ports_[static_cast<std::size_t>(i)];
        port.done = done;
        if (total > 0) port.total = total;
        if (mode_ != mode::plain) return;
        const int shown_total =
            port.phase == radio_phase::write ? port.total : read_total(port.total);
        // 37 of 100 gives 3 and prints 30%. A jump from 10% to 37% prints just that one line, and
        // 100% is left to the next phase's line or the outcome.
        const int tenth = shown_total > 0 ? done * 10 / shown_total : 0;
        if (tenth <= port.last_tenth || tenth >= 10) return;
        port.last_tenth = tenth;
        line = text_format("qor: %s: %s %d%%\n", port.port.c_str(), radio_phase_name(port.phase),
                           tenth * 10);
    }
    std::lock_guard<std::mutex> o(out_m_);
    emit(line);
}

void radio_progress::finish(int i, const std::string& outcome) {
    std::string line;
    {
        std::lock_guard<std::mutex> l(m_);
        progress_port& port = ports_[static_cast<std::size_t>(i)];
        // A port that fails before its first phase gets a start time here, so its duration comes
        // out near 0 instead of counting from the clock's zero.
        if (port.phase == radio_phase::waiting) port.started_ms = now_();
        port.phase = radio_phase::finished;
        port.finished_ms = now_();
        port.outcome = outcome;
        port.later.clear();
        if (mode_ != mode::plain) return;
        const std::string unit = port.unit.empty() ? "" : "unit " + port.unit + ": ";
        line = "qor: " + port.port + ": " + unit + outcome + " (" +
               format_duration(static_cast<double>(port.finished_ms - port.started_ms)) + ")\n";
    }
    std::lock_guard<std::mutex> o(out_m_);
    emit(line);
}

void radio_progress::message(const std::string& thing, const std::string& text) {
    std::string line = "qor: ";
    if (!thing.empty()) line += thing + ": ";
    line += text + "\n";
    std::lock_guard<std::mutex> o(out_m_);
    {
        // Above the table: the table is cleared, the line written, and the
        // table drawn again below it.
        std::lock_guard<std::mutex> l(m_);
        if (mode_ == mode::table && drawn_ > 0) {
            line = "\x1b[" + std::to_string(drawn_) + "A\r\x1b[J" + line;
            // The text already moves up and clears the old table, so redraw_locked must not move
            // up a second time.
            drawn_ = 0;
            line += redraw_locked();
        }
    }
    emit(line);
}

void radio_progress::stop() {
    {
        std::lock_guard<std::mutex> l(m_);
        if (!running_) return;
        running_ = false;
        wake_.notify_all();
    }
    // Joined with m_ released, since the ticker needs m_ to see running_ and leave. The drawing
    // after it shows the final state.
    ticker_.join();
    draw();
}

void radio_progress::hold() {
    stop();
    std::lock_guard<std::mutex> o(out_m_);
    std::lock_guard<std::mutex> l(m_);
    // Forgets the table on the screen, so it stays there as plain text. Until the next drawing,
    // message() prints its line without touching it.
    drawn_ = 0;
}
