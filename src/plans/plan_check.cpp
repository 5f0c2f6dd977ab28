/*
 * Checks single plan cells and converts them to the values the personality stores. Each public
 * check takes a cell and a column name, tells its faults through plan_checker, and returns false
 * without touching its output when the cell is refused. Frequencies and tones also go through the
 * encoding's own checks, which may move a value to one the radio can produce; a visible move is
 * told as a warning. plan_checker holds back messages for quiet cells, but the return value still
 * shows the failure.
 */
#include "plans/plan_check.h"

#include <cmath>

#include "encoding/personality.h"
#include "encoding/synth_frequency.h"
#include "encoding/timers.h"
#include "encoding/tone_encoding.h"
#include "plans/plan_values.h"

namespace {

// Adds the hint when the text has a comma, so "450,0125" is answered with the likely cause.
std::string not_a_number(const plan_cell& c, const char* name) {
    std::string text = cell_name(c, name) + " " + plan_quoted(c.text) + ": not a number";
    if (c.text.find(',') != std::string::npos)
        text += " (a plan writes numbers with a decimal point)";
    return text;
}

// The warning of a value moved to what the radio produces, when the move
// shows in the plan's own writing of it (a float that merely moves by the
// last bits of single precision, 450.0100 for example, is no news).
void moved(const plan_checker& pc, const plan_cell& c, const char* name, const std::string& now) {
    // Compares as numbers, so "450.0100" and "450.01" count as the same and give no warning.
    double typed = 0.0, shown = 0.0;
    if (read_double(c.text, typed) && read_double(now, shown) && typed == shown) return;
    pc.warning(c, cell_name(c, name) + " " + trimmed(c.text) + " moved to " + now);
}

std::string outside(const plan_cell& c, const char* name, const std::string& range) {
    return cell_name(c, name) + " " + plan_quoted(trimmed(c.text)) + ": outside " + range;
}

// The cell as a whole number: its text read, or 1 and 0 for JSON's true
// and false.
whole_read cell_whole(const plan_cell& c, long& out) {
    if (c.literal) {
        out = c.text == "true" ? 1 : 0;
        return whole_read::ok;
    }
    return read_whole(c.text, out);
}

// Wording for messages; the limits applied are those of rx_freq_chk and tx_freq_chk, so the two
// must agree.
constexpr const char* frequency_range = "350.0000 to 550.0000";

// "146.9600", or the decimals the value needs past four ("446.00625").
std::string mhz_text(double mhz) {
    std::string t = decimal_text(mhz, 6);
    const std::size_t point = t.find('.');
    if (point == std::string::npos) t += '.';
    // Counts the digits after the point: "146.96" has 2 and gains two zeros, while "147" first
    // gains its point and then four.
    const std::size_t decimals = t.size() - t.find('.') - 1;
    if (decimals < 4) t.append(4 - decimals, '0');
    return t;
}
constexpr const char* ctcss_range = "the CTCSS tones the radio makes, 0.9537 to 1000.0 Hz";

constexpr const char* tone_forms =
    "empty for none, a CTCSS tone in Hz such as 67.0, or a DPL code such as D023";

// Takes the code without its leading D; the messages quote the whole cell.
bool check_dpl(const plan_checker& pc, const plan_cell& c, const char* name,
               const std::string& digits, float& value) {
    // At most three digits, all of them 0 to 9, so the stoi below can neither throw nor overflow.
    bool all_digits = !digits.empty() && digits.size() <= 3;
    for (char d : digits) all_digits = all_digits && d >= '0' && d <= '9';
    if (!all_digits) {
        pc.error(c, cell_name(c, name) + " " + plan_quoted(c.text) + ": not a tone (" + tone_forms +
                        ")");
        return false;
    }
    // The digits are read as decimal, not octal: "023" becomes 23.
    float v = static_cast<float>(std::stoi(digits));
    if (v == 0.0f) {
        // What the form leaves when DPL is chosen and no code typed: the
        // radio gets no code word.
        pc.warning(c, cell_name(c, name) + " " + trimmed(c.text) +
                          ": DPL without a code; the radio sends none (leave the cell empty for "
                          "no tone)");
        value = 0.0f;
        return true;
    }
    // The check works on the local copy, so value stays as it was when the code is refused.
    if (dpl_chk(&v) != 0) {
        pc.unfit(c,
                 cell_name(c, name) + " " + plan_quoted(c.text) +
                     ": not one of the radio's 83 DPL codes (D023 to D754)",
                 plan_unfit::tone, "DPL code " + trimmed(c.text) + " is not one the radio has");
        return false;
    }
    value = v;
    return true;
}

bool check_ctcss(const plan_checker& pc, const plan_cell& c, const char* name, float& value) {
    float v = 0.0f;
    const number_read read = read_float_value(c.text, v);
    if (read == number_read::not_a_number) {
        // Where the layout has already said CTCSS, listing the other ways to write a tone would
        // mislead, so the message is the plain one.
        if (c.tone_form == 'C')
            pc.error(c, not_a_number(c, name));
        else
            pc.error(c, cell_name(c, name) + " " + plan_quoted(c.text) + ": not a tone (" +
                            tone_forms + ")");
        return false;
    }
    // Beyond single precision either way is beyond every tone the radio makes.
    if (read != number_read::ok || pl_freq_chk(&v) == 2) {
        pc.unfit(c, outside(c, name, ctcss_range), plan_unfit::tone,
                 "CTCSS tone " + trimmed(c.text) + " is outside " + ctcss_range);
        return false;
    }
    // A zero is accepted with a warning, and check_tone still records the type as CTCSS, unlike an
    // empty cell, which gives type 0.
    if (v == 0.0f)
        pc.warning(c, cell_name(c, name) + " " + trimmed(c.text) +
                          ": CTCSS without a tone; the radio sends none (leave the cell empty for "
                          "no tone)");
    else
        moved(pc, c, name, ctcss_text(v));
    value = v;
    return true;
}

}  // namespace

// The caller still returns false for a quiet cell, so its row is refused even though nothing is
// counted here.
void plan_checker::error(const plan_cell& c, const std::string& text) const {
    // A copy's fault is told, and counted, with the cell it copies.
    if (!c.quiet) report.error(file, c.line, c.column, text);
}

// For values that are well formed but that the radio cannot take. The reason leaves out the cell's
// name, so it can stand apart from the cell; kind says which limit was met.
void plan_checker::unfit(const plan_cell& c, const std::string& text, plan_unfit kind,
                         const std::string& reason) const {
    if (!c.quiet) report.unfit(file, c.line, c.column, text, kind, reason);
}

void plan_checker::warning(const plan_cell& c, const std::string& text) const {
    if (!c.quiet) report.warning(file, c.line, c.column, text);
}

// A layout with its own headings sets the label, so messages use the words the plan's writer sees.
std::string cell_name(const plan_cell& c, const char* name) {
    return c.label.empty() ? std::string(name) : c.label;
}

// An empty cell is a valid "none", stored as 0. Otherwise the receive or transmit check gives 2
// for outside the band and 1 for a value that had to move.
bool check_frequency(const plan_checker& pc, const plan_cell& c, const char* name, bool receive,
                     float& out) {
    if (trimmed(c.text).empty()) {
        out = 0.0f;
        return true;
    }
    float v = 0.0f;
    const number_read read = read_float_value(c.text, v);
    if (read == number_read::not_a_number) {
        pc.error(c, not_a_number(c, name));
        return false;
    }
    // Beyond single precision either way, even near zero, is no frequency
    // of the band (and never "none", which is 0 itself).
    const int result = read != number_read::ok ? 2 : receive ? rx_freq_chk(&v) : tx_freq_chk(&v);
    const std::string direction = receive ? "" : "transmit ";
    if (result == 2) {
        // A number too large for a float may still read as a double and be shown in MHz; failing
        // that, the cell's text is quoted.
        double typed = 0.0;
        pc.unfit(
            c, outside(c, name, frequency_range), plan_unfit::band,
            read_double(c.text, typed)
                ? direction + mhz_text(typed) + " MHz is outside " + frequency_range
                : direction + "frequency " + trimmed(c.text) + " is outside " + frequency_range);
        return false;
    }
    if (result == 1) {
        const std::string now = frequency_text(v, receive);
        double typed = 0.0;
        read_double(c.text, typed);
        // Measured from the typed double, not the float: near 450 MHz neighbouring floats are
        // about 30 Hz apart, which would blur the distance. A difference of 0.0025 MHz gives 2500
        // Hz.
        const double off_hz = std::fabs(typed - synth_nearest_mhz(v, receive)) * 1e6;
        // Within the tolerance, or when the nearest is asked for, the value is taken and the move
        // is told by moved.
        if (off_hz > grid_tolerance_hz && !pc.nearest) {
            pc.unfit(
                c,
                cell_name(c, name) + " " + trimmed(c.text) +
                    ": not a frequency the radio makes; the nearest it makes is " + now +
                    " (--nearest takes it)",
                plan_unfit::grid,
                direction + mhz_text(typed) + " MHz is off the radio's grid (nearest " + now + ")");
            return false;
        }
        moved(pc, c, name, now);
    }
    out = v;
    return true;
}

// Sets type to 0 for none, 1 for CTCSS or 2 for DPL, together with its value. A tone_form of 0
// leaves the choice to the text; 'C' or 'D' means the layout has chosen.
bool check_tone(const plan_checker& pc, const plan_cell& c, const char* name, int& type,
                float& value) {
    const std::string t = trimmed(c.text);
    if (t.empty() && c.tone_form != 0) {
        // A layout whose tone mode names this column for the tone.
        pc.error(c, cell_name(c, name) + ": empty, where the tone mode takes the " +
                        (c.tone_form == 'D' ? "DPL code" : "CTCSS tone") + " from it");
        return false;
    }
    if (t.empty()) {
        type = 0;
        value = 0.0f;
        return true;
    }
    // t is not empty by now, so t[0] can be read. With tone_form 'D' the whole text is the code;
    // otherwise the D is cut off, "D023" giving "023". With 'C', a leading D ends as not a number.
    if (c.tone_form == 'D' || (c.tone_form == 0 && (t[0] == 'D' || t[0] == 'd'))) {
        if (!check_dpl(pc, c, name, c.tone_form == 'D' ? t : t.substr(1), value)) return false;
        // Set after the check succeeds, so a refused cell leaves the type and the value together
        // as they were.
        type = 2;
        return true;
    }
    if (!check_ctcss(pc, c, name, value)) return false;
    type = 1;
    return true;
}

bool check_flag(const plan_checker& pc, const plan_cell& c, const char* name, int& out) {
    const std::string t = trimmed(c.text);
    // Compared as text, so "01" and "1.0" are refused; JSON's true and false are accepted through
    // literal.
    if (c.literal || t == "0" || t == "1") {
        out = t == "1" || t == "true" ? 1 : 0;
        return true;
    }
    if (t.empty())
        pc.error(c, cell_name(c, name) + ": empty; 0 or 1");
    else
        pc.error(c, cell_name(c, name) + " " + plan_quoted(c.text) + ": not 0 or 1");
    return false;
}

// Both bounds are part of the range. Empty text is refused before reading, so it gets its own
// message instead of "not a number".
bool check_number(const plan_checker& pc, const plan_cell& c, const char* name, int low, int high,
                  int& out) {
    const std::string range = std::to_string(low) + " to " + std::to_string(high);
    if (trimmed(c.text).empty()) {
        pc.error(c, cell_name(c, name) + ": empty; a whole number from " + range);
        return false;
    }
    long v = 0;
    switch (cell_whole(c, v)) {
        case whole_read::ok:
            // Tested while still a long, so the narrowing to int cannot change the value. A number
            // outside the bounds leaves the switch and shares the message for one too large to
            // read.
            if (v >= low && v <= high) {
                out = static_cast<int>(v);
                return true;
            }
            break;
        case whole_read::out_of_range:
            break;
        case whole_read::not_whole:
            pc.error(c, cell_name(c, name) + " " + plan_quoted(c.text) + ": not a whole number");
            return false;
        case whole_read::not_a_number:
            pc.error(c, not_a_number(c, name));
            return false;
    }
    pc.error(c, outside(c, name, range));
    return false;
}
