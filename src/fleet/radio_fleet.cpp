#include "fleet/radio_fleet.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "files/data_file_check.h"
#include "fleet/radio_signals.h"
#include "fleet/radio_verify.h"
#include "link/link_core.h"
#include "platform/safe_write.h"
#include "platform/serial_lock.h"
#include "platform/serial_port.h"
#include "platform/text_format.h"
#include "platform/timing.h"

namespace {

constexpr int mismatch_lines = 5;

// Two backups named in the same second must not take one name.
std::mutex backup_mutex;

// The display the lock layer's notice goes to while a round runs; null
// while none runs or its notices are not shown.
radio_progress* notice_progress = nullptr;
std::mutex notice_mutex;

void lock_notice(const char* text) {
    std::lock_guard<std::mutex> l(notice_mutex);
    if (notice_progress) notice_progress->message("warning", text);
}

std::string local_stamp() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// Writes a backup as a data file is written (temporary file, sync,
// rename).
bool save_backup(const std::string& path, const unsigned char* image, std::string& why) {
    errno = 0;
    if (replace_file(path.c_str(), image, e2_size) == save_result::saved) return true;
    why = path + ": " + (errno != 0 ? std::strerror(errno) : "cannot write");
    return false;
}

double seconds_since(std::uint64_t start_us) {
    return static_cast<double>(trace_clock_us() - start_us) / 1e6;
}

// Where a round's radios wait between their writes and their read-backs
// while the person puts them in programming mode again: every radio
// arrives once, those with a read-back to come wait to be let through.
class verify_gate {
  public:
    explicit verify_gate(std::size_t radios) : expected_(radios) {}

    // A radio's arrival; with wait, it waits for the verdict and gets it
    // (true: read back), otherwise false at once.
    bool arrive(bool wait) {
        std::unique_lock<std::mutex> l(m_);
        ++arrived_;
        waiting_ += wait ? 1 : 0;
        cv_.notify_all();
        if (!wait) return false;
        cv_.wait(l, [this] { return decided_; });
        return go_;
    }
    // Until every radio has arrived; whether any waits.
    bool all_arrived() {
        std::unique_lock<std::mutex> l(m_);
        cv_.wait(l, [this] { return arrived_ == expected_; });
        return waiting_ > 0;
    }
    void decide(bool go) {
        std::lock_guard<std::mutex> l(m_);
        go_ = go;
        decided_ = true;
        cv_.notify_all();
    }

  private:
    std::mutex m_;
    std::condition_variable cv_;
    std::size_t expected_, arrived_ = 0, waiting_ = 0;
    bool decided_ = false, go_ = false;
};

// One radio on one port, from the open to the log line.
class radio_run {
  public:
    radio_run(const fleet_port& port, const fleet_job& job, const fleet_settings& s,
              radio_progress& progress, int row, fleet_outcome& out, verify_gate* gate)
        : port_(port), job_(job), s_(s), progress_(progress), row_(row), out_(out), gate_(gate) {}

    void run();

  private:
    link_options options(radio_phase phase);
    void fail(radio_result r, const std::string& phase, const std::string& text);
    link_outcome timed_read(link_transport& wire, unsigned char (&image)[e2_size], radio_phase phase,
                            double& seconds);
    bool read_result(const link_outcome& o, radio_phase phase, const std::string& after);
    bool own_image_fits(const unsigned char* held);
    void ended(radio_phase p, const unsigned char* before, const unsigned char* after,
               radio_result r, double seconds, int address = -1);
    bool read_first(link_transport& wire);
    bool write(link_transport& wire);
    bool verify(link_transport& wire);
    bool read(link_transport& wire);
    void note(const std::string& text) {
        if (s_.trace) s_.trace->note(port_.name, text, trace_clock_us());
    }
    std::string went_away(const std::string& what) const;
    void not_verified(const std::string& why);
    bool pass_gate(bool written);
    void finish();

    const fleet_port& port_;
    const fleet_job& job_;
    const fleet_settings& s_;
    radio_progress& progress_;
    int row_;
    fleet_outcome& out_;
    radio_log_entry entry_;
    std::uint64_t start_us_ = 0;
    std::string by_path_;  // the adapter's /dev/serial/by-path name, when it has one
    verify_gate* gate_;     // null: the read-back follows the write at once
    bool gate_passed_ = false;
    unsigned char held_[e2_size] = {};  // what the read before the write found
    bool held_known_ = false;
    bool already_held_ = false;  // it held the image, so it was not written
    bool any_phase_ = false;     // a phase began
};

// "COM3 (/dev/ttyUSB0): the device went away (cable unplugged?)", what
// it did to the radio, and the name that finds the adapter again once it
// is plugged back into the same socket.
std::string radio_run::went_away(const std::string& what) const {
    std::string text = port_.name;
    if (port_.device != port_.name) text += " (" + port_.device + ")";
    text += ": the device went away (cable unplugged?) " + what;
    if (!by_path_.empty() && by_path_ != port_.name)
        text += "; plugged back into the same socket it is --port " + by_path_;
    return text;
}

link_options radio_run::options(radio_phase phase) {
    link_options o;
    o.pace_ms = s_.pace_ms;
    o.cancel = [] { return radio_cancel_requested(); };
    o.progress = [this](const link_progress& p) { progress_.update(row_, p.done, p.total); };
    if (s_.trace)
        o.trace = [this](link_event e, int value) {
            s_.trace->event(port_.name, e, value, trace_clock_us());
        };
    progress_.begin_phase(row_, phase);
    any_phase_ = true;
    note(radio_phase_name(phase));
    return o;
}

void radio_run::fail(radio_result r, const std::string& phase, const std::string& text) {
    out_.result = r;
    entry_.result = r;
    entry_.phase = phase;
    entry_.detail = text;
    // A text that starts with the port's own name says it once.
    const std::string& name = port_.name;
    const bool named = text.compare(0, name.size(), name) == 0 && text.size() > name.size() &&
                       (text[name.size()] == ':' || text[name.size()] == ' ');
    progress_.message(named ? "" : name, text);
}

// A read of the radio's memory in one phase, its time kept in seconds.
link_outcome radio_run::timed_read(link_transport& wire, unsigned char (&image)[e2_size],
                                   radio_phase phase, double& seconds) {
    const std::uint64_t t0 = trace_clock_us();
    const link_outcome o = link_read(wire, image, options(phase));
    seconds = seconds_since(t0);
    return o;
}

// What a read that did not end well means; false then.
bool radio_run::read_result(const link_outcome& o, radio_phase p, const std::string& after) {
    const std::string phase = radio_phase_name(p);
    std::string text;
    radio_result r = radio_result::read_error;
    switch (o.result) {
        case link_result::done:
            return true;
        case link_result::cancelled:
            r = radio_result::cancelled;
            text = "cancelled";
            break;
        case link_result::no_answer:
            r = radio_result::no_answer;
            text = "no answer from the radio (is it in programming mode, and the cable in?)";
            break;
        case link_result::read_error:
            text = text_format("a broken record from the radio after %d good ones (a bad cable?)",
                               o.records);
            break;
        case link_result::incomplete:
            text = o.expected_exact
                       ? text_format(
                             "the radio fell silent after %d of the %d bytes its image "
                             "holds",
                             o.bytes, o.expected)
                       : text_format(
                             "the radio fell silent after %d bytes; its image holds at "
                             "least %d",
                             o.bytes, o.expected);
            break;
        case link_result::line_lost:
            r = radio_result::line_lost;
            text = "the line to the radio failed (the port reported an error)";
            break;
        case link_result::unplugged:
            fail(radio_result::unplugged, phase, went_away("in the " + phase + after));
            return false;
    }
    fail(r, phase, phase + ": " + text + after);
    return false;
}

void radio_run::ended(radio_phase p, const unsigned char* before, const unsigned char* after,
                      radio_result r, double seconds, int address) {
    if (s_.phase_ended) s_.phase_ended({port_, job_, p, before, after, r, seconds, address});
}

// The read before the write: the backup, kept in its file, or (to
// restore, or with skip_same alone) a read; its image must be one this
// file is for; with skip_same a radio that holds the image's
// bytes already is done.
bool radio_run::read_first(link_transport& wire) {
    const bool keep = !s_.backup_dir.empty();
    const radio_phase p = keep || s_.read_first ? radio_phase::backup : radio_phase::read;
    double seconds = 0;
    const link_outcome o = timed_read(wire, held_, p, seconds);
    if (p == radio_phase::backup) entry_.backup_s = seconds;
    if (!read_result(o, p, "; the radio was not written")) {
        ended(p, nullptr, nullptr, out_.result, seconds);
        return false;
    }
    held_known_ = true;
    out_.held.assign(held_, held_ + e2_size);
    if (keep) {
        std::lock_guard<std::mutex> l(backup_mutex);
        const std::string name = backup_name(s_.backup_dir, local_stamp(), port_.name, job_.unit);
        std::string why;
        if (!save_backup(name, held_, why)) {
            fail(radio_result::not_saved, "backup",
                 "backup: " + why + "; the radio was not written");
            ended(p, held_, held_, radio_result::not_saved, seconds);
            return false;
        }
        entry_.backup = name;
    }
    if (!own_image_fits(held_)) {
        ended(p, held_, held_, out_.result, seconds);
        return false;
    }
    already_held_ =
        s_.skip_same && compare_images(job_.image, held_, job_.length, 0).differing_bytes == 0;
    ended(p, held_, held_, already_held_ ? radio_result::already_held : radio_result::read_done,
          seconds);
    return true;
}

// Whether the radio read first may be written: its own image must be one
// this radio's data file can be, and must not carry another unit's IDs,
// unless forced.
bool radio_run::own_image_fits(const unsigned char* held) {
    std::string why = radio_image_refusal(held);
    if (why.empty() && !job_.unit.empty())
        if (const std::string other = unit_held(held, s_.fleet_units, job_.unit); !other.empty())
            why = wrong_unit_message(port_.name, other, job_.unit, s_.units_source);
    if (why.empty()) return true;
    if (s_.force) {
        progress_.message(port_.name, "warning: " + why + "; written anyway (--force)");
        return true;
    }
    fail(radio_result::refused, "backup", "backup: " + why + "; the radio was not written");
    return false;
}

bool radio_run::write(link_transport& wire) {
    const std::uint64_t t0 = trace_clock_us();
    const link_outcome o = link_write(wire, job_.image, job_.length, options(radio_phase::write));
    entry_.write_s = seconds_since(t0);
    entry_.bytes_sent = o.bytes;
    const unsigned char* before = held_known_ ? held_ : nullptr;
    if (o.result == link_result::done) {
        ended(radio_phase::write, before, job_.image, radio_result::written, entry_.write_s);
        return true;
    }
    const std::string how_far = text_format(
        "after %d of %d bytes; the radio is not completely programmed", o.bytes, job_.length);
    if (o.result == link_result::unplugged) {
        fail(radio_result::unplugged, "write", went_away("in the write " + how_far));
        ended(radio_phase::write, before, nullptr, out_.result, entry_.write_s);
        return false;
    }
    const bool cancelled = o.result == link_result::cancelled;
    fail(cancelled ? radio_result::cancelled : radio_result::line_lost, "write",
         std::string(cancelled ? "write: cancelled " : "write: the line failed ") + how_far);
    ended(radio_phase::write, before, nullptr, out_.result, entry_.write_s);
    return false;
}

// A radio written whole whose read-back could not be had: some radios
// leave programming mode after the end command and answer nothing.
void radio_run::not_verified(const std::string& why) {
    std::string again = "qor verify " + s_.file + " --port " + port_.name;
    if (!job_.unit.empty()) again = "qor verify with unit " + job_.unit + "'s image";
    fail(radio_result::written_not_verified, "verify",
         "verify: " + why + "; the radio was written but not verified: put it in programming " +
             "mode again and run " + again + " (or program with --reenter)");
}

// A radio done with its write (written: whole) at the gate of the round:
// true when its read-back is to go on.
bool radio_run::pass_gate(bool written) {
    if (!gate_ || gate_passed_) return written;
    gate_passed_ = true;
    if (gate_->arrive(written)) return true;
    if (written && !radio_cancel_requested()) {
        not_verified("not started (nobody said the radios were in programming mode again)");
        ended(radio_phase::verify, nullptr, nullptr, out_.result, 0);
    }
    return false;
}

bool radio_run::verify(link_transport& wire) {
    unsigned char got[e2_size];
    const link_outcome o = timed_read(wire, got, radio_phase::verify, entry_.verify_s);
    if (o.result == link_result::no_answer && s_.write) {
        not_verified("no answer from the radio after the write (some radios leave programming "
                     "mode after it)");
        ended(radio_phase::verify, nullptr, nullptr, out_.result, entry_.verify_s);
        return false;
    }
    if (!read_result(o, radio_phase::verify, "")) {
        ended(radio_phase::verify, nullptr, nullptr, out_.result, entry_.verify_s);
        return false;
    }
    const verify_report r = compare_images(job_.image, got, job_.length, mismatch_lines);
    ended(radio_phase::verify, nullptr, got,
          r.differing_bytes == 0 ? radio_result::verified : radio_result::verify_mismatch,
          entry_.verify_s, r.differing_bytes == 0 ? -1 : r.first_address);
    if (r.differing_bytes == 0) return true;
    entry_.mismatch_address = r.first_address;
    fail(radio_result::verify_mismatch, "verify",
         text_format("verify mismatch: %d byte%s of %d differ%s from ", r.differing_bytes,
                     r.differing_bytes == 1 ? "" : "s", job_.length,
                     r.differing_bytes == 1 ? "s" : "") +
             s_.file);
    for (const std::string& line : r.lines) progress_.message(port_.name, line);
    if (r.more_lines > 0) progress_.message(port_.name, text_format("and %d more", r.more_lines));
    return false;
}

bool radio_run::read(link_transport& wire) {
    unsigned char image[e2_size];
    double seconds = 0;
    const link_outcome o = timed_read(wire, image, radio_phase::read, seconds);
    if (!read_result(o, radio_phase::read, "")) {
        ended(radio_phase::read, nullptr, nullptr, out_.result, seconds);
        return false;
    }
    entry_.sha256 = sha256_hex(image, e2_size);
    // Refused as every command refuses a data file, so what is written
    // here loads anywhere.
    const std::vector<std::string> refusals = data_file_refusals(image);
    if (!refusals.empty()) {
        std::string why;
        for (const std::string& r : refusals) why += (why.empty() ? "" : "; ") + r;
        fail(radio_result::refused, "read",
             "the radio's image is not one this program reads: " + why + "; nothing was written");
        ended(radio_phase::read, nullptr, image, out_.result, seconds);
        return false;
    }
    std::string thing, why;
    if (!s_.write_image || !s_.write_image(image, thing, why)) {
        fail(radio_result::not_saved, "read", thing.empty() ? why : thing + ": " + why);
        ended(radio_phase::read, nullptr, image, out_.result, seconds);
        return false;
    }
    ended(radio_phase::read, nullptr, image, radio_result::read_done, seconds);
    return true;
}

void radio_run::finish() {
    entry_.duration_s = seconds_since(start_us_);
    // A radio that ended before its first phase (its port not opened, a
    // cancel) is recorded as that phase's end.
    if (const std::vector<radio_phase> phases = fleet_phases(s_); !any_phase_ && !phases.empty())
        ended(phases.front(), nullptr, nullptr, out_.result, 0);
    const bool ok = fleet_success(out_.result);
    note(std::string("result: ") + radio_result_name(out_.result));
    std::string shown = radio_result_name(out_.result);
    if (out_.result == radio_result::cancelled)
        shown = "cancelled";
    else if (!ok)
        shown = "FAILED: " + shown;
    progress_.finish(row_, shown);
    out_.entry = entry_;
    if (s_.log) {
        if (const int err = s_.log->append(entry_); err != 0) {
            out_.log_failed = true;
            progress_.message(s_.log->path(),
                              text_format("cannot append to the log: %s", std::strerror(err)));
        }
    }
    // A radio with no read-back to come is at the gate once all it has to
    // say is said, so nothing of it comes between the question and its answer.
    pass_gate(false);
}

void radio_run::run() {
    // This thread paces its port.
    timing::wake_on_time();
    start_us_ = trace_clock_us();
    entry_.time = log_time_now();
    entry_.command = s_.command;
    entry_.port = port_.name;
    entry_.device = port_.device;
    entry_.unit = job_.unit;
    entry_.round = s_.round;
    entry_.file = s_.file;
    if (job_.image) entry_.sha256 = sha256_hex(job_.image, e2_size);
    out_.result = radio_result::cancelled;
    if (radio_cancel_requested()) {
        fail(radio_result::cancelled, "open", "cancelled before the port was opened");
        return finish();
    }
    link_open_info info;
    serial_port* port = link_open(port_.device.c_str(), 0, &info);
    if (!port) {
        fail(radio_result::not_available, "open", link_open_failure(port_.device.c_str(), info));
        return finish();
    }
    if (radio_cancel_fd() >= 0) serial_watch_fd(port, radio_cancel_fd());
    // Looked up while the adapter is there: its link goes with it.
    by_path_ = serial_by_path_name(port_.device.c_str());
    note("opened " + port_.device);
    serial_transport wire(port);
    bool ok = true;
    if (s_.read) {
        ok = read(wire);
    } else {
        if (ok && (!s_.backup_dir.empty() || s_.read_first || s_.skip_same))
            ok = read_first(wire);
        if (ok && !already_held_ && s_.write) ok = write(wire);
        if (ok && !already_held_ && s_.verify) ok = pass_gate(true) && verify(wire);
    }
    serial_close(port);
    if (ok) {
        out_.result = s_.read          ? radio_result::read_done
                      : already_held_  ? radio_result::already_held
                      : s_.verify      ? radio_result::verified
                                       : radio_result::written;
        entry_.result = out_.result;
    }
    finish();
}

// A name reduced to letters, digits, '.', '-' and '_', and never hidden
// (nor "." or ".."): it becomes part of a file's name.
std::string plain_name(std::string name, const char* lead) {
    for (char& c : name) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
        if (!plain) c = '_';
    }
    if (name.empty() || name[0] == '.') name = lead + name;
    return name;
}

std::string reduced_port(const std::string& port) {
    std::string name = port;
    while (!name.empty() && name.back() == '/') name.pop_back();
    const std::size_t slash = name.rfind('/');
    if (slash != std::string::npos) name = name.substr(slash + 1);
    return plain_name(name, "port");
}

}  // namespace

std::vector<radio_phase> fleet_phases(const fleet_settings& s) {
    if (s.read) return {radio_phase::read};
    std::vector<radio_phase> phases;
    if (!s.backup_dir.empty() || s.read_first)
        phases.push_back(radio_phase::backup);
    else if (s.skip_same)
        phases.push_back(radio_phase::read);
    if (s.write) phases.push_back(radio_phase::write);
    if (s.verify) phases.push_back(radio_phase::verify);
    return phases;
}

bool fleet_success(radio_result r) {
    return r == radio_result::verified || r == radio_result::written ||
           r == radio_result::read_done || r == radio_result::already_held;
}

bool fleet_file_trouble(const fleet_outcome& o) {
    return o.log_failed || o.result == radio_result::not_saved;
}

std::string backup_name(const std::string& dir, const std::string& stamp, const std::string& port,
                        const std::string& unit) {
    const std::string base =
        dir + "/" +
        (unit.empty() ? stamp + "-" + reduced_port(port) : plain_name(unit, "unit") + "-" + stamp);
    std::string name = base + ".rad";
    struct stat st {};
    for (int n = 2; lstat(name.c_str(), &st) == 0; ++n)
        name = base + "-" + std::to_string(n) + ".rad";
    return name;
}

std::vector<fleet_outcome> run_fleet_round(const std::vector<fleet_port>& ports,
                                           const std::vector<fleet_job>& jobs,
                                           const fleet_settings& settings) {
    std::vector<fleet_outcome> outcomes(jobs.size());
    radio_pacing pacing;
    pacing.pace_ms = settings.pace_ms;
    radio_progress progress(stderr, settings.progress, pacing,
                            [] { return trace_clock_us() / 1000u; });
    for (const fleet_job& job : jobs) {
        const int row = progress.add_port(ports[static_cast<std::size_t>(job.port)].name, job.unit);
        progress.plan(row, fleet_phases(settings), job.length + 2);
    }
    {
        std::lock_guard<std::mutex> l(notice_mutex);
        notice_progress = settings.notices ? &progress : nullptr;
    }
    serial_lock_set_notice(lock_notice);
    std::vector<std::thread> threads;
    std::unique_ptr<verify_gate> gate;
    if (settings.before_verify && settings.write && settings.verify && !settings.read)
        gate = std::make_unique<verify_gate>(jobs.size());
    {
        // The port threads and the display leave Ctrl-C to this thread.
        radio_signals_blocked blocked;
        progress.start();
        for (std::size_t i = 0; i < jobs.size(); ++i)
            threads.emplace_back([&, i] {
                const fleet_port& port = ports[static_cast<std::size_t>(jobs[i].port)];
                radio_run(port, jobs[i], settings, progress, static_cast<int>(i), outcomes[i],
                          gate.get())
                    .run();
            });
    }
    if (gate) {
        // Asked once, with the display held so the question stands alone.
        bool go = false;
        if (gate->all_arrived() && !radio_cancel_requested()) {
            progress.hold();
            go = settings.before_verify();
            progress.start();
        }
        gate->decide(go);
    }
    for (std::thread& t : threads) t.join();
    progress.stop();
    serial_lock_set_notice(nullptr);
    std::lock_guard<std::mutex> l(notice_mutex);
    notice_progress = nullptr;
    return outcomes;
}
