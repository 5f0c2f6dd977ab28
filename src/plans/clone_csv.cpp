#include "plans/clone_csv.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "encoding/personality.h"
#include "encoding/synth_frequency.h"
#include "plans/plan_build.h"
#include "plans/plan_fields.h"
#include "plans/plan_values.h"

namespace {

// The columns this radio has a use for; every one must be in the header.
enum clone_column : int {
    location,
    frequency,
    duplex,
    offset,
    tone,
    r_tone_freq,
    c_tone_freq,
    dtcs_code,
    dtcs_polarity,
    rx_dtcs_code,
    cross_mode,
    skip,
    num_clone_columns
};

constexpr const char* clone_names[num_clone_columns] = {
    "Location",  "Frequency", "Duplex",       "Offset",     "Tone",      "rToneFreq",
    "cToneFreq", "DtcsCode",  "DtcsPolarity", "RxDtcsCode", "CrossMode", "Skip",
};

struct clone_row {
    const csv_record* rec;
    long location;
    csv_field fields[num_clone_columns];
    std::string name;  // the Name column's text, when the file has one
    csv_field power;   // the Power column's field, when the file has one
    bool has_power = false;
    int power_level = 0;  // 1 high, 0 low, -1 no power this radio knows
};

// The columns the import reads beyond the twelve it needs: each -1 when
// the header does not have it.
struct optional_columns {
    int name = -1, power = -1, comment = -1;
};

// How the Power column maps: "High", "Hi" and "H" are high power; "Low",
// "Mid" and "L" low; a wattage ("5.0W", "50") is high when it is the
// highest wattage of the file, low otherwise; empty is low, as on a new
// channel.
enum class power_read { high, low, watts, unknown };

power_read read_power(const std::string& text, double& watts) {
    const std::string t = lower_case(trimmed(text));
    if (t == "high" || t == "hi" || t == "h") return power_read::high;
    if (t == "low" || t == "mid" || t == "l") return power_read::low;
    std::string number = t;
    if (!number.empty() && number.back() == 'w') number.pop_back();
    if (read_double(trimmed(number), watts) && watts >= 0.0) return power_read::watts;
    return power_read::unknown;
}

struct row_reader {
    const std::string& file;
    plan_report& report;

    void error(const csv_field& f, const std::string& text) const {
        report.error(file, f.line, f.column, text);
    }
    void unfit(const csv_field& f, const std::string& text, plan_unfit kind,
               const std::string& reason) const {
        report.unfit(file, f.line, f.column, text, kind, reason);
    }
};

plan_cell cell_of(const csv_field& f, const std::string& text, const char* label,
                  char tone_form = 0) {
    plan_cell c;
    c.state = cell_state::given;
    c.text = text;
    c.line = f.line;
    c.column = f.column;
    c.label = label;
    c.tone_form = tone_form;
    return c;
}

// The transmit frequency by Duplex; false with the error told.
bool transmit_cell(const row_reader& rr, const clone_row& r, plan_cell& tx) {
    const csv_field& rx = r.fields[frequency];
    const csv_field& d = r.fields[duplex];
    const csv_field& off = r.fields[offset];
    const std::string mode = lower_case(trimmed(d.text));
    if (mode == "split") {
        tx = cell_of(off, off.text, "Offset (the transmit frequency, Duplex split)");
        return true;
    }
    if (mode == "off") {
        rr.unfit(d, "Duplex \"off\": this radio cannot keep a channel from transmitting",
                 plan_unfit::duplex_off,
                 "Duplex off: this radio cannot keep a channel from transmitting");
        return false;
    }
    if (mode != "" && mode != "+" && mode != "-") {
        rr.error(d, "Duplex " + plan_quoted(d.text) + ": +, -, split or empty for simplex");
        return false;
    }
    double f = 0.0;
    // A receive frequency that is no number, or out of range, is told once, for Frequency.
    float check = 0.0f;
    if (!read_double(rx.text, f) || !read_float(rx.text, check) || rx_freq_chk(&check) == 2) {
        tx = cell_of(rx, "", "Frequency");
        return true;
    }
    if (mode.empty()) {
        tx = cell_of(rx, rx.text, "transmit (Frequency, simplex)");
        tx.quiet = true;
        return true;
    }
    double o = 0.0;
    const number_read read = read_double_value(off.text, o);
    if (read == number_read::not_a_number) {
        rr.error(off, "Offset " + plan_quoted(off.text) + ": not a number");
        return false;
    }
    // An offset nearer to zero than double precision goes leaves the
    // frequency as it is (o is then zero); one too large for it, or a sum
    // beyond it, leaves the band.
    const double t = mode == "+" ? f + o : f - o;
    if (read == number_read::too_large || !std::isfinite(t)) {
        rr.unfit(off,
                 "Offset " + plan_quoted(trimmed(off.text)) +
                     ": the transmit frequency (Frequency " + mode +
                     " Offset) would be outside 350.0000 to 550.0000",
                 plan_unfit::band, "the transmit frequency is outside 350.0000 to 550.0000");
        return false;
    }
    tx = cell_of(off, decimal_text(t, 6),
                 mode == "+" ? "transmit (Frequency + Offset)" : "transmit (Frequency - Offset)");
    return true;
}

// What one direction of a tone takes: nothing, a CTCSS tone or a DPL code,
// from which column, and the polarity letter it must have.
struct direction {
    enum { none, ctcss, dpl } kind = none;
    clone_column source = tone;
};

// One direction's cell.
plan_cell tone_cell(const clone_row& r, const direction& d) {
    if (d.kind == direction::none) return cell_of(r.fields[tone], "", "Tone");
    const csv_field& src = r.fields[d.source];
    return cell_of(src, src.text, clone_names[d.source], d.kind == direction::ctcss ? 'C' : 'D');
}

// A DPL code must have normal polarity in every direction that uses one.
bool polarity_ok(const row_reader& rr, const clone_row& r, const direction& tx,
                 const direction& rx) {
    if (tx.kind != direction::dpl && rx.kind != direction::dpl) return true;
    const csv_field& pol = r.fields[dtcs_polarity];
    const std::string p = trimmed(pol.text);
    if (p.size() != 2 || (p[0] != 'N' && p[0] != 'R') || (p[1] != 'N' && p[1] != 'R')) {
        rr.error(pol, "DtcsPolarity " + plan_quoted(pol.text) + ": NN, NR, RN or RR");
        return false;
    }
    if ((tx.kind == direction::dpl && p[0] == 'R') || (rx.kind == direction::dpl && p[1] == 'R')) {
        rr.unfit(pol,
                 "DtcsPolarity " + plan_quoted(pol.text) +
                     ": reversed; this radio sends and decodes DPL with normal polarity only",
                 plan_unfit::tone, "DtcsPolarity " + p + ": this radio has normal polarity only");
        return false;
    }
    return true;
}

// The two directions of a Cross row: "Tone->DTCS" sends rToneFreq and
// decodes RxDtcsCode, and so on; false when CrossMode is none of these.
bool cross_directions(const std::string& cross, direction& tx, direction& rx) {
    const std::size_t arrow = cross.find("->");
    if (arrow == std::string::npos) return false;
    const std::string sends = cross.substr(0, arrow), decodes = cross.substr(arrow + 2);
    auto take = [](const std::string& kind, clone_column tone_col, clone_column dtcs_col,
                   direction& d) {
        if (kind == "tone")
            d = {direction::ctcss, tone_col};
        else if (kind == "dtcs")
            d = {direction::dpl, dtcs_col};
        return kind.empty() || kind == "tone" || kind == "dtcs";
    };
    return take(sends, r_tone_freq, dtcs_code, tx) && take(decodes, c_tone_freq, rx_dtcs_code, rx);
}

// Both tones by the Tone mode (and CrossMode for Cross).
bool tone_cells(const row_reader& rr, const clone_row& r, plan_cell& rx_tone, plan_cell& tx_tone) {
    const csv_field& t = r.fields[tone];
    const std::string mode = lower_case(trimmed(t.text));
    direction tx, rx;
    if (mode == "tone") {
        tx = {direction::ctcss, r_tone_freq};
    } else if (mode == "tsql") {
        tx = rx = {direction::ctcss, c_tone_freq};
    } else if (mode == "dtcs") {
        tx = rx = {direction::dpl, dtcs_code};
    } else if (mode == "cross") {
        const csv_field& cm = r.fields[cross_mode];
        if (!cross_directions(lower_case(trimmed(cm.text)), tx, rx)) {
            rr.unfit(cm,
                     "CrossMode " + plan_quoted(cm.text) +
                         ": Tone->Tone, Tone->DTCS, DTCS->Tone, DTCS->DTCS, ->Tone, ->DTCS, "
                         "Tone-> or DTCS->",
                     plan_unfit::tone,
                     "CrossMode " + plan_quoted(trimmed(cm.text)) + " is not one this radio does");
            return false;
        }
    } else if (!mode.empty()) {
        rr.unfit(t, "Tone " + plan_quoted(t.text) + ": Tone, TSQL, DTCS, Cross or empty",
                 plan_unfit::tone,
                 "tone mode " + plan_quoted(trimmed(t.text)) + " is not one this radio does");
        return false;
    }
    tx_tone = tone_cell(r, tx);
    rx_tone = tone_cell(r, rx);
    rx_tone.quiet = rx.kind != direction::none && rx.source == tx.source;
    return polarity_ok(rr, r, tx, rx);
}

// Skip: "S" leaves the channel out of the scan list; "P" (priority scan)
// has no counterpart here and keeps it in.
bool scan_cell(const row_reader& rr, const clone_row& r, plan_cell& out) {
    const csv_field& f = r.fields[skip];
    const std::string s = trimmed(f.text);
    if (s == "S" || s == "s") {
        out = cell_of(f, "0", "Skip");
    } else if (s.empty() || s == "P" || s == "p") {
        if (!s.empty())
            rr.report.warning(rr.file, f.line, f.column,
                              "Skip \"P\": this radio has no priority scan; the channel is in the "
                              "scan list");
        out = cell_of(f, "1", "Skip");
    } else {
        rr.error(f, "Skip " + plan_quoted(f.text) +
                        ": S to leave the channel out of the scan "
                        "list, or empty");
        return false;
    }
    return true;
}

// Each row's power level by the file's Power column; the note of how the
// texts were mapped, empty when nothing was.
std::string map_power(std::vector<clone_row>& rows) {
    double highest = -1.0;
    for (const clone_row& r : rows) {
        double w = 0.0;
        if (r.has_power && read_power(r.power.text, w) == power_read::watts && w > highest)
            highest = w;
    }
    std::vector<std::string> high, low;
    for (clone_row& r : rows) {
        if (!r.has_power) continue;
        const std::string t = trimmed(r.power.text);
        double w = 0.0;
        const power_read p = t.empty() ? power_read::low : read_power(t, w);
        if (p == power_read::unknown) {
            r.power_level = -1;
            continue;
        }
        r.power_level = p == power_read::high || (p == power_read::watts && w >= highest) ? 1 : 0;
        if (t.empty()) continue;
        std::vector<std::string>& seen = r.power_level == 1 ? high : low;
        const std::string shown = plan_shown(t);
        if (std::find(seen.begin(), seen.end(), shown) == seen.end()) seen.push_back(shown);
    }
    if (high.empty() && low.empty()) return "";
    auto list = [](const std::vector<std::string>& v) {
        std::string text;
        for (const std::string& t : v) text += (text.empty() ? "" : ", ") + t;
        return text;
    };
    std::string note = "Power:";
    if (!high.empty()) note += " high power for " + list(high);
    if (!high.empty() && !low.empty()) note += ";";
    if (!low.empty()) note += " low power for " + list(low);
    if (highest >= 0.0) note += " (the file's highest wattage is high power, lower ones low)";
    return note;
}

void power_cell(const row_reader& rr, const clone_row& r, plan_cell& out) {
    if (r.power_level < 0) {
        rr.error(r.power, "Power " + plan_quoted(r.power.text) +
                              ": High, Low, Mid or a wattage such as 5.0W");
        return;
    }
    out = cell_of(r.power, r.power_level == 1 ? "1" : "0", "Power");
}

plan_channel_row channel_row(const row_reader& rr, const clone_row& r, int number) {
    plan_channel_row row;
    row.line = r.rec->line;
    row.column = 1;
    plan_cell* c = row.cells;
    const csv_field& loc = r.fields[location];
    // The channel is the row's place in Location order, not a value of the
    // file: a place beyond the radio's 50 is told once, as more than 50
    // channels, never as a Location the file does not hold.
    c[channel_column_index("channel")] = cell_of(loc, std::to_string(number), "Location");
    c[channel_column_index("channel")].quiet = true;
    c[channel_column_index("type")] = cell_of(loc, "C", "Location");
    c[channel_column_index("rx_mhz")] =
        cell_of(r.fields[frequency], r.fields[frequency].text, "Frequency");
    transmit_cell(rr, r, c[channel_column_index("tx_mhz")]);
    tone_cells(rr, r, c[channel_column_index("rx_tone")], c[channel_column_index("tx_tone")]);
    scan_cell(rr, r, c[channel_column_index("scan_list")]);
    // What the layout does not give takes a new channel's value.
    for (const char* name :
         {"busy_lockout", "scan_group", "time_out_timer", "rf_power", "call_light"})
        c[channel_column_index(name)] = cell_of(loc, "0", name);
    if (r.has_power) power_cell(rr, r, c[channel_column_index("rf_power")]);
    if (trimmed(r.fields[frequency].text).empty())
        rr.error(r.fields[frequency], "Frequency: empty");
    return row;
}

// Where each column this radio uses stands in the header; every other
// column's name goes into ignored. False, with the errors told, when one is
// missing or given twice.
bool map_clone_header(const csv_record& header, int (&index)[num_clone_columns],
                      std::string& ignored, const row_reader& rr) {
    std::fill(index, index + num_clone_columns, -1);
    bool repeated = false;
    for (std::size_t j = 0; j < header.fields.size(); ++j) {
        const std::string name = lower_case(trimmed(header.fields[j].text));
        int k = 0;
        while (k < num_clone_columns && name != lower_case(clone_names[k])) ++k;
        if (k < num_clone_columns && index[k] < 0) {
            index[k] = static_cast<int>(j);
        } else if (k < num_clone_columns) {
            // Which of the two holds the channel's value is anyone's guess.
            rr.error(header.fields[j],
                     "column " + plan_quoted(header.fields[j].text) + " repeated");
            repeated = true;
        } else if (name != "power") {
            // Power is read when the file has it (a note says how it maps).
            ignored += (ignored.empty() ? "" : ", ") + plan_shown(trimmed(header.fields[j].text));
        }
    }
    bool complete = !repeated;
    for (int k = 0; k < num_clone_columns; ++k)
        if (index[k] < 0) {
            rr.report.error(
                rr.file, header.line, 1,
                std::string("missing column \"") + clone_names[k] + "\" of the CHIRP layout");
            complete = false;
        }
    return complete;
}

// Whether every column the import reads stands before the Comment, so
// that a comma in the Comment moves none of them.
bool comment_is_last_read(const int (&index)[num_clone_columns], const optional_columns& opt) {
    if (opt.comment < 0) return false;
    for (int k = 0; k < num_clone_columns; ++k)
        if (index[k] > opt.comment) return false;
    return opt.name < opt.comment && opt.power < opt.comment;
}

// The rows with a Location, in Location order; a repeated one is told.
std::vector<clone_row> rows_in_order(const std::vector<csv_record>& records,
                                     const int (&index)[num_clone_columns],
                                     const optional_columns& opt, const row_reader& rr) {
    const std::size_t width = records[0].fields.size();
    std::vector<clone_row> rows;
    for (std::size_t i = 1; i < records.size(); ++i) {
        const csv_record& rec = records[i];
        clone_row r{&rec, 0, {}, "", {}, false, 0};
        if (opt.name >= 0 && static_cast<std::size_t>(opt.name) < rec.fields.size())
            r.name = trimmed(rec.fields[static_cast<std::size_t>(opt.name)].text);
        if (opt.power >= 0) {
            const std::size_t j = static_cast<std::size_t>(opt.power);
            r.has_power = true;
            r.power = j < rec.fields.size() ? rec.fields[j]
                                            : csv_field{"", rec.line, static_cast<int>(j) + 1};
        }
        for (int k = 0; k < num_clone_columns; ++k) {
            const std::size_t j = static_cast<std::size_t>(index[k]);
            r.fields[k] = j < rec.fields.size() ? rec.fields[j]
                                                : csv_field{"", rec.line, static_cast<int>(j) + 1};
        }
        const std::string count = std::to_string(rec.fields.size()) +
                                  " fields where the header has " + std::to_string(width);
        if (rec.fields.size() > width && comment_is_last_read(index, opt))
            // A comma in the Comment that nobody quoted: what it adds lies
            // past every column read.
            rr.report.warning(rr.file, rec.line, 1,
                              count +
                                  "; a comma in the Comment, perhaps: the fields past the "
                                  "header's are ignored");
        else if (rec.fields.size() != width)
            rr.report.error(rr.file, rec.line, 1, count);
        const whole_read read = read_whole(r.fields[location].text, r.location);
        if (read == whole_read::out_of_range) {
            rr.error(r.fields[location],
                     "Location " + plan_quoted(trimmed(r.fields[location].text)) + ": outside " +
                         std::to_string(std::numeric_limits<long>::min()) + " to " +
                         std::to_string(std::numeric_limits<long>::max()));
            continue;
        }
        if (read != whole_read::ok) {
            rr.error(r.fields[location],
                     "Location " + plan_quoted(r.fields[location].text) + ": not a whole number");
            continue;
        }
        rows.push_back(r);
    }
    std::stable_sort(rows.begin(), rows.end(), [](const clone_row& a, const clone_row& b) {
        return a.location < b.location;
    });
    for (std::size_t i = 1; i < rows.size(); ++i)
        if (rows[i].location == rows[i - 1].location)
            rr.error(rows[i].fields[location], "Location " + std::to_string(rows[i].location) +
                                                   " repeated (first on line " +
                                                   std::to_string(rows[i - 1].rec->line) + ")");
    return rows;
}

// The rows taken, in Location order; taken.size() is at most the radio's 50.
std::string order_note(const std::vector<const clone_row*>& taken, bool power_given) {
    const std::string n = std::to_string(taken.size());
    std::string text =
        "CHIRP layout: " + n + " rows in Location order become conventional channels 1 to " + n;
    if (taken.front()->location != 1 || taken.back()->location != static_cast<long>(taken.size()))
        text += " (Location " + std::to_string(taken.front()->location) + " is channel 1, " +
                "Location " + std::to_string(taken.back()->location) + " is channel " + n + ")";
    return text + (power_given ? "; busy lock-out, scan group, time-out timer and call light are "
                                 "0, as on a new channel"
                               : "; busy lock-out, scan group, time-out timer, RF power (low) "
                                 "and call light are 0, as on a new channel");
}

// "Location 31 \"PSRG\"", or the Location alone when the file has no names.
std::string row_title(const clone_row& r) {
    std::string t = "Location " + std::to_string(r.location);
    if (!r.name.empty()) t += " " + plan_quoted(r.name);
    return t;
}

// Why rows were left out, in the summary's order and words.
enum skip_kind { skip_band, skip_duplex, skip_tone, skip_grid, skip_past, num_skip_kinds };
constexpr const char* skip_words[num_skip_kinds] = {"outside the band", "Duplex off",
                                                    "with a tone this radio cannot do",
                                                    "off the grid", "past the 50th that fits"};

skip_kind kind_of(plan_unfit u) {
    switch (u) {
        case plan_unfit::band:
            return skip_band;
        case plan_unfit::duplex_off:
            return skip_duplex;
        case plan_unfit::tone:
            return skip_tone;
        case plan_unfit::grid:
        case plan_unfit::none:
            break;
    }
    return skip_grid;
}

// Each row tried on its own: one that fits is taken while the radio has
// room, one the radio cannot take is left out with a warning, one with a
// fault of its writing keeps its errors.
std::vector<const clone_row*> fitting_rows(const std::vector<clone_row>& rows, bool nearest,
                                           const row_reader& rr, std::string& summary) {
    std::vector<const clone_row*> taken;
    int skipped[num_skip_kinds] = {};
    for (const clone_row& r : rows) {
        plan_report trial;
        const row_reader tr{rr.file, trial};
        plan_check_row(rr.file, trial, nearest, channel_row(tr, r, 1));
        const std::vector<plan_message> found = plan_messages_in_order(trial);
        const plan_message* first_unfit = nullptr;
        bool faults = false;
        for (const plan_message& m : found) {
            if (m.severity != plan_severity::error) continue;
            if (m.unfit == plan_unfit::none)
                faults = true;
            else if (first_unfit == nullptr)
                first_unfit = &m;
        }
        if (faults) {
            for (const plan_message& m : trial.messages)
                if (m.severity == plan_severity::error) {
                    rr.report.messages.push_back(m);
                    ++rr.report.errors;
                }
            continue;
        }
        std::string reason;
        skip_kind kind = skip_past;
        if (first_unfit != nullptr) {
            kind = kind_of(first_unfit->unfit);
            reason = first_unfit->reason;
        } else if (taken.size() < static_cast<std::size_t>(num_channels)) {
            taken.push_back(&r);
            continue;
        } else {
            reason = "past the 50 channels the radio holds";
        }
        ++skipped[kind];
        rr.report.warning(rr.file, r.rec->line, 0, row_title(r) + ": skipped: " + reason);
    }
    summary =
        "took " + std::to_string(taken.size()) + " of " + std::to_string(rows.size()) + " rows";
    std::string sep = "; skipped ";
    for (int k = 0; k < num_skip_kinds; ++k)
        if (skipped[k] != 0) {
            summary += sep + std::to_string(skipped[k]) + " " + skip_words[k];
            sep = ", ";
        }
    return taken;
}

}  // namespace

void read_clone_csv(const std::vector<csv_record>& records, const std::string& file,
                    plan_source& plan, plan_report& report) {
    const row_reader rr{file, report};
    const int errors_before = report.errors;
    int index[num_clone_columns];
    std::string ignored;
    if (!map_clone_header(records.at(0), index, ignored, rr)) return;
    optional_columns opt;
    for (std::size_t j = 0; j < records[0].fields.size(); ++j) {
        const std::string name = lower_case(trimmed(records[0].fields[j].text));
        int* at = name == "name"      ? &opt.name
                  : name == "power"   ? &opt.power
                  : name == "comment" ? &opt.comment
                                      : nullptr;
        if (at != nullptr && *at < 0) *at = static_cast<int>(j);
    }
    std::vector<clone_row> rows = rows_in_order(records, index, opt, rr);
    const std::string power_note = map_power(rows);
    std::vector<const clone_row*> taken;
    std::string summary;
    if (plan.skip_unfit) {
        taken = fitting_rows(rows, plan.nearest, rr, summary);
    } else {
        for (const clone_row& r : rows) {
            if (taken.size() < static_cast<std::size_t>(num_channels)) {
                taken.push_back(&r);
                continue;
            }
            // A row the radio has no room for is still checked on its own.
            plan_check_row(file, report, plan.nearest, channel_row(rr, r, 1));
        }
        if (rows.size() > static_cast<std::size_t>(num_channels))
            report.error(file, rows[num_channels].rec->line, 0,
                         std::to_string(rows.size()) + " rows, this radio holds " +
                             std::to_string(num_channels) +
                             " channels; --skip-unfit takes the first 50 that fit");
    }
    for (std::size_t i = 0; i < taken.size(); ++i) {
        plan.channels.push_back(channel_row(rr, *taken[i], static_cast<int>(i) + 1));
        // The channel map, for -v, in channel order after the rows' own messages.
        report.detail_note(file, 0,
                           row_title(*taken[i]) + " (line " + std::to_string(taken[i]->rec->line) +
                               ") is channel " + std::to_string(i + 1));
        report.messages.back().closing = true;
    }
    if (plan.skip_unfit) {
        report.closing_note(file, summary);
        // Rows with faults of their own are no proof that nothing fits.
        if (taken.empty() && !rows.empty() && report.errors == errors_before) {
            report.error(file, 0, 0, "no row is one this radio can take; nothing to import");
            report.messages.back().closing = true;
        }
    }
    if (!taken.empty()) report.note(file, 0, 0, order_note(taken, opt.power >= 0));
    if (!taken.empty() && !power_note.empty()) report.note(file, 0, 0, power_note);
    if (!ignored.empty())
        report.note(file, 0, 0, "columns this radio has no use for, ignored: " + ignored);
}
