/*
 * Converts the radio-wide settings between plan text and the image's own fields, in both
 * directions. Reading first refuses a plan with a missing cell, then checks each cell into a local
 * value, and copies the values into the personality only once all have passed. Writing turns a
 * stored field back into the unit the plan uses. The three millisecond timings share one table, so
 * both directions scale a timing by the same step.
 */
#include "plans/plan_radio.h"

#include <algorithm>
#include <cmath>

#include "encoding/personality.h"
#include "encoding/timers.h"
#include "plans/plan_values.h"

namespace {

// A timing kept in steps of step_ms and typed in milliseconds. The service
// screen takes entries whose nearest step still fits the image byte; for the
// LTR scan time it stops lower (five digits), while the byte holds up to
// 255 steps: the plan takes what the byte holds, so every data file comes
// back, and warns above the screen's limit.
struct ms_timing {
    radio_key key;
    // A pointer to member lets one row serve both to read the field from a personality and to
    // store into it.
    int personality::*steps;
    int step_ms;
    int entry_max_ms;  // what the screen's field takes

    // The lower of what the screen's field takes and what the image byte holds, so the warning
    // limit is never above the limit check_timing refuses at.
    int screen_limit_ms() const { return std::min(entry_max_ms, ms_entry_limit(step_ms)); }
};

const ms_timing timings[] = {
    {radio_pll_lock, &personality::pll_lock_time, pll_lock_step_ms, pll_lock_entry_max_ms},
    {radio_ltr_scan, &personality::ltr_scan_time, ltr_scan_step_ms, ltr_scan_entry_max_ms},
    {radio_ltr_handshake, &personality::ltr_handshake, ltr_handshake_step_ms,
     ltr_handshake_entry_max_ms},
};

const ms_timing* timing_of(radio_key key) {
    // Null for a key that is not a timing, such as the dwell; callers pass only keys that have a
    // row.
    for (const ms_timing& t : timings)
        if (t.key == key) return &t;
    return nullptr;
}

// steps is set only on success. A value past the byte's range is refused, while one past the
// screen's limit is kept with a warning.
bool check_timing(const plan_checker& pc, const plan_cell& c, const ms_timing& t, int& steps) {
    const char* name = radio_key_names[t.key];
    int ms = 0;
    if (!check_number(pc, c, name, 0, ms_entry_limit(t.step_ms), ms)) return false;
    const std::string typed = trimmed(c.text);
    if (ms > t.screen_limit_ms())
        pc.warning(c, std::string(name) + " " + typed + ": above the " +
                          std::to_string(t.screen_limit_ms()) +
                          " ms the service screen takes (the radio keeps it)");
    steps = ms_steps(ms, t.step_ms);
    // A remainder means the typed value lay between steps. The warning gives the value kept, in
    // milliseconds rather than steps.
    if (ms % t.step_ms != 0)
        pc.warning(
            c, std::string(name) + " " + typed + " moved to " + std::to_string(steps * t.step_ms));
    return true;
}

bool check_time_out(const plan_checker& pc, const plan_cell& c, int& out) {
    const char* name = radio_key_names[radio_time_out];
    int v = 0;
    if (!check_number(pc, c, name, 0, time_out_max_s, v)) return false;
    // The rounding changes v in place, and a result other than 0 gives the warning, which shows
    // the new v.
    if (time_out_timer_quan(&v) != 0)
        pc.warning(c, std::string(name) + " " + trimmed(c.text) + " moved to " + std::to_string(v));
    out = v;
    return true;
}

bool check_dwell(const plan_checker& pc, const plan_cell& c, float& out) {
    const char* name = radio_key_names[radio_scan_dwell];
    float v = 0.0f;
    const number_read read = read_float_value(c.text, v);
    if (read == number_read::not_a_number) {
        pc.error(c, std::string(name) + " " + plan_quoted(c.text) + ": not a number");
        return false;
    }
    // Nearer to zero than single precision goes is a dwell of no time when
    // it is above zero; below zero, or too large, it is outside.
    if (read == number_read::too_large || (read == number_read::too_small && std::signbit(v)) ||
        !(v >= 0.0f && v <= static_cast<float>(dwell_max_s))) {
        // The range test above is a negated "inside", so a NaN would be refused here too.
        pc.error(c, std::string(name) + " " + plan_quoted(trimmed(c.text)) + ": outside 0 to " +
                        std::to_string(dwell_max_s));
        return false;
    }
    scan_dwell_quan(&v);
    const std::string now = dwell_text(v);
    // Compared as numbers, not as text, so 0.50 typed against 0.5 shown is no move. A dwell too
    // small for single precision is always told as moved.
    double typed = 0.0, shown = 0.0;
    if (read != number_read::ok || !read_double(c.text, typed) || !read_double(now, shown) ||
        typed != shown)
        pc.warning(c, std::string(name) + " " + trimmed(c.text) + " moved to " + now);
    out = v;
    return true;
}

}  // namespace

std::string radio_setting_text(const personality& p, radio_key key) {
    switch (key) {
        case radio_time_out:
            return std::to_string(p.time_out_time);
        case radio_scan_dwell:
            return dwell_text(p.scan_dwell_time);
        case radio_channel_monitor:
            return p.en_chan_mon != 0 ? "1" : "0";
        case radio_pll_lock:
        case radio_ltr_scan:
        case radio_ltr_handshake: {
            const ms_timing* t = timing_of(key);
            // Steps back to milliseconds: with a step of 10 ms, a stored 25 is written as 250.
            return std::to_string(p.*t->steps * t->step_ms);
        }
    }
    return "";
}

bool check_radio_settings(const plan_checker& pc, const plan_radio& radio, personality& p) {
    bool ok = true;
    // Goes through all the keys before giving up, so one run names every missing setting.
    for (int k = 0; k < num_radio_keys; ++k)
        if (radio.cells[k].state == cell_state::missing) {
            pc.report.error(pc.file, radio.line, radio.column,
                            std::string("radio: missing ") + radio_key_names[k]);
            ok = false;
        }
    if (!ok) return false;

    // steps is indexed by radio key, not by row of timings; the slots of the other keys stay 0 and
    // unused.
    int time_out = 0, monitor = 0, steps[num_radio_keys] = {};
    float dwell = 0.0f;
    const plan_cell* cells = radio.cells;
    ok = check_time_out(pc, cells[radio_time_out], time_out);
    // The check stands left of && so that it still runs, and tells its errors, after an earlier
    // one has failed.
    ok = check_dwell(pc, cells[radio_scan_dwell], dwell) && ok;
    ok = check_flag(pc, cells[radio_channel_monitor], radio_key_names[radio_channel_monitor],
                    monitor) &&
         ok;
    for (const ms_timing& t : timings) ok = check_timing(pc, cells[t.key], t, steps[t.key]) && ok;
    if (!ok) return false;

    // Nothing before this point writes to p, so a refused plan leaves it as it was.
    p.time_out_time = time_out;
    p.scan_dwell_time = dwell;
    p.en_chan_mon = monitor;
    for (const ms_timing& t : timings) p.*t.steps = steps[t.key];
    return true;
}
