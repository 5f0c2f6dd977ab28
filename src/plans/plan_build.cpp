/*
 * Turns a parsed plan into a personality and its image. Each channel row passes through
 * check_channel into a checked_channel. plan_apply then checks the numbering across rows, reads
 * the systems, copies the good rows into the personality, places the systems and builds the image
 * last. Faults go to the shared report and the work carries on, so one run can tell several;
 * success is judged by whether the report's error count has grown. plan_check_row uses the same
 * row check alone, without the numbering, system or size checks.
 */
#include "plans/plan_build.h"

#include <map>
#include <string>

#include "encoding/personality.h"
#include "plans/plan_check.h"
#include "plans/plan_radio.h"
#include "plans/plan_systems.h"
#include "plans/plan_values.h"

namespace {

// Position in the row's cells. check_fields starts just after col_type, so these two columns must
// stay first in the table.
constexpr int col_channel = 0;
constexpr int col_type = 1;
// Looked up by name, so this column may move within the table without a change here.
const int col_system = channel_column_index("system");

// The outcome of one row. The row pointer borrows from the plan, which must outlive this value;
// number and mode keep 0 as the mark of a failed or absent cell.
struct checked_channel {
    int number = 0;  // 0 when the number could not be taken
    char mode = 0;   // 'C', 'T', or 0 when the type could not be taken
    ltr_or_conv record{};
    bool ok = true;
    const plan_channel_row* row = nullptr;
};

// A cell the plan left out where the field applies.
void missing(const plan_checker& pc, const plan_channel_row& row, const char* name) {
    pc.report.error(pc.file, row.line, row.column, std::string("missing ") + name);
}

// Writes mode on success alone, in upper case: clearing bit 0x20 turns 'c' (0x63) into 'C' (0x43).
bool check_type(const plan_checker& pc, const plan_cell& c, char& mode) {
    const std::string t = trimmed(c.text);
    if (t == "C" || t == "c" || t == "T" || t == "t") {
        mode = static_cast<char>(t[0] & ~0x20);
        return true;
    }
    pc.error(c, cell_name(c, "type") + " " + plan_quoted(c.text) +
                    ": C for a conventional channel or T for a trunked one");
    return false;
}

// One field of a channel whose kind is known into its record.
bool check_field(const plan_checker& pc, const channel_column& col, const plan_cell& c, char mode,
                 ltr_or_conv& rec) {
    // The column holds pointers to members, so one case serves every column of its kind. mode
    // picks the trunked or the conventional member where a column may have both.
    conv_type& cv = rec.convent;
    switch (col.kind) {
        case plan_kind::rx_frequency:
        case plan_kind::tx_frequency:
            return check_frequency(pc, c, col.name, col.kind == plan_kind::rx_frequency,
                                   cv.*col.conv_value);
        case plan_kind::tone:
            return check_tone(pc, c, col.name, cv.*col.conv_tone_type, cv.*col.conv_value);
        case plan_kind::flag:
            return check_flag(pc, c, col.name,
                              mode == 'T' ? rec.ltr.*col.ltr_int : cv.*col.conv_int);
        case plan_kind::number: {
            int& out = mode == 'T' ? rec.ltr.*col.ltr_int : cv.*col.conv_int;
            // A trunked channel the form has never been given a system keeps
            // system 0; such a channel is taken, with a word about it.
            const std::string t = trimmed(c.text);
            // The match is on text, so "0" and the literal false come here while "00" goes on to
            // check_number and its range.
            if (col.ltr_int == &ltr_type::sys_num && (c.literal ? t == "false" : t == "0")) {
                pc.warning(c, cell_name(c, col.name) + " " + trimmed(c.text) +
                                  ": no system chosen, so the channel has no repeaters");
                out = 0;
                return true;
            }
            return check_number(pc, c, col.name, col.low, col.high, out);
        }
        // Taken by check_channel before the field loop, so there is nothing to store here.
        case plan_kind::channel_number:
        case plan_kind::channel_type:
            break;
    }
    return true;
}

void check_fields(const plan_checker& pc, const plan_channel_row& row, checked_channel& ch) {
    // A bit to test against the column's applies mask; a column used by both kinds has both bits
    // set.
    const unsigned kind = ch.mode == 'T' ? to_trunked : to_conventional;
    for (int i = col_type + 1; i < num_channel_columns; ++i) {
        const channel_column& col = channel_columns[i];
        const plan_cell& c = row.cells[i];
        if (ch.mode == 0) {
            // Without a type, which fields apply is unknown; a value is still
            // checked on its own, into a record that is never kept.
            ltr_or_conv scratch{};
            // check_field stands left of the && so that it still runs, and reports, after an
            // earlier field has failed. A column both kinds share is tried as conventional.
            if (c.given() && !trimmed(c.text).empty())
                ch.ok =
                    check_field(pc, col, c, (col.applies & to_conventional) ? 'C' : 'T', scratch) &&
                    ch.ok;
            continue;
        }
        // Text in a column of the other kind is refused rather than dropped; an empty cell passes,
        // since one table may mix both kinds.
        if ((col.applies & kind) == 0) {
            if (c.given() && !trimmed(c.text).empty()) {
                pc.error(c, cell_name(c, col.name) + " " + plan_quoted(c.text) + ": not used by " +
                                (ch.mode == 'T' ? "a trunked" : "a conventional") +
                                " channel (leave it empty)");
                ch.ok = false;
            }
            continue;
        }
        // A cell that is neither missing nor given is passed over, and the record keeps the value
        // it started with.
        if (c.state == cell_state::missing) {
            missing(pc, row, col.name);
            ch.ok = false;
        } else if (c.given()) {
            ch.ok = check_field(pc, col, c, ch.mode, ch.record) && ch.ok;
        }
    }
}

// The type must be known before check_fields runs, because it decides which columns apply. A bad
// number does not stop the other cells from being checked.
checked_channel check_channel(const plan_checker& pc, const plan_channel_row& row) {
    checked_channel ch;
    ch.row = &row;
    const plan_cell& number = row.cells[col_channel];
    const plan_cell& type = row.cells[col_type];
    if (number.state == cell_state::missing) missing(pc, row, "channel");
    if (number.given() && !check_number(pc, number, "channel", 1, num_channels, ch.number))
        ch.number = 0;
    if (type.state == cell_state::missing) missing(pc, row, "type");
    if (type.given() && !check_type(pc, type, ch.mode)) ch.mode = 0;
    if (ch.mode == 'C') {
        // A new conventional channel's values, for fields a layout does not give.
        ch.record.convent = conv_type{};
    }
    check_fields(pc, row, ch);
    // An absent number or type leaves its 0 without touching ok, so both are tested here as well.
    ch.ok = ch.ok && ch.number != 0 && ch.mode != 0;
    return ch;
}

// Repeats, and the gaps below a channel: the image holds the channels
// from 1 up to the first one not programmed.
void check_numbering(const plan_checker& pc, const std::vector<checked_channel>& channels) {
    // Channel number to the line where it first appears. Rows with other faults are entered too,
    // so a bad field in channel 3 does not also make channel 3 look missing.
    std::map<int, int> first_line;
    for (const checked_channel& ch : channels) {
        if (ch.number == 0) continue;
        const plan_cell& c = ch.row->cells[col_channel];
        // emplace leaves an existing entry alone, so a third repeat still names the first line.
        auto [at, fresh] = first_line.emplace(ch.number, c.line);
        if (!fresh)
            pc.error(c, "channel " + std::to_string(ch.number) + " repeated (first on line " +
                            std::to_string(at->second) + ")");
    }
    for (const checked_channel& ch : channels) {
        if (ch.number <= 1 || first_line.count(ch.number - 1) != 0) continue;
        // Of several rows with the same number, the first tells of the gap, so it is not told
        // again for the repeats.
        if (first_line[ch.number] != ch.row->cells[col_channel].line) continue;
        // Walks down to the lowest missing number. With channels 1, 2 and 6, low goes from 5 to 3
        // and stops because 2 exists: "channels 3 to 5 are missing".
        int low = ch.number - 1;
        while (low > 1 && first_line.count(low - 1) == 0) --low;
        const std::string gap = low == ch.number - 1 ? "channel " + std::to_string(low) + " is"
                                                     : "channels " + std::to_string(low) + " to " +
                                                           std::to_string(ch.number - 1) + " are";
        pc.error(ch.row->cells[col_channel], "channel " + std::to_string(ch.number) + ": " + gap +
                                                 " missing (the channels run from 1 up without "
                                                 "a gap)");
    }
}

}  // namespace

bool plan_check_row(const std::string& file, plan_report& report, bool nearest,
                    const plan_channel_row& row) {
    // The report may already hold errors from other rows, so the count is compared and not tested
    // for zero.
    const int errors = report.errors;
    const plan_checker pc{file, report, nearest};
    const checked_channel ch = check_channel(pc, row);
    return ch.ok && report.errors == errors;
}

bool plan_apply(const plan_source& plan, plan_report& report, personality& p,
                unsigned char* image) {
    const int errors_before = report.errors;
    const plan_checker pc{plan.file, report, plan.nearest};
    // Clears index 0 along with the channels, so nothing of the old personality shows through
    // where the plan has no row.
    for (int ch = 0; ch <= num_channels; ++ch) {
        p.mode_array[ch] = 'U';
        p.chan[ch] = ltr_or_conv{};
    }
    for (int s = 1; s <= num_systems; ++s) sys_data_clr(&p.sys_freq_table[s]);
    if (plan.radio.given) check_radio_settings(pc, plan.radio, p);

    std::vector<checked_channel> channels;
    for (std::size_t i = 0; i < plan.channels.size(); ++i) {
        const plan_channel_row& row = plan.channels[i];
        // Equality, not >=, tells this once, at the first row too many; the rows after it are
        // still checked for their own faults.
        if (i == static_cast<std::size_t>(num_channels))
            report.error(plan.file, row.line, row.column,
                         "more than 50 channels (the radio has 50)");
        channels.push_back(check_channel(pc, row));
    }
    check_numbering(pc, channels);

    plan_systems systems;
    check_systems(plan, report, systems);
    std::vector<named_system> named;
    for (const checked_channel& ch : channels) {
        // A row with a fault leaves its channel at 'U' and adds no system reference.
        if (!ch.ok) continue;
        p.mode_array[ch.number] = ch.mode;
        p.chan[ch.number] = ch.record;
        // Keeps the cell beside the system number so that a later message can point at it. The
        // cell belongs to the plan, not to the channels vector.
        if (ch.mode == 'T') named.push_back({ch.record.ltr.sys_num, &ch.row->cells[col_system]});
    }
    // The channels must be in p and the systems placed before the image is built from p.
    place_systems(plan, report, systems, named, p);
    build_and_check_size(plan, report, systems, p, image);
    return report.errors == errors_before;
}
