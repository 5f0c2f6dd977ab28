/*
 * Turns parsed CSV records into the rows of a plan_source, and a personality back into CSV text.
 * On reading, the header is mapped once to column indexes and each later record fills a row's
 * cells through that map, so columns may stand in any order. Cells keep the text and its position
 * without converting it, and faults go to the report while reading carries on. On writing, the
 * same column tables give the header and the order of the values.
 */
#include "plans/plan_csv.h"

#include "encoding/personality.h"
#include "plans/plan_values.h"

namespace {

// For every field of the header, the index of the name it carries in
// names, or -1. Tells repeated and missing names; a column of no use here
// (a customer's name or notes) is ignored, all of them named in one note,
// and a misspelled one leaves its own column missing.
std::vector<int> map_header(const csv_record& header, const char* const* names, int count,
                            const std::string& file, plan_report& report) {
    std::vector<int> index;
    std::string ignored;
    std::vector<bool> seen(count, false);
    for (const csv_field& f : header.fields) {
        // Names in the tables are lower case, so a header typed as RX_MHZ still matches rx_mhz.
        const std::string name = lower_case(f.text);
        int k = -1;
        for (int i = 0; i < count; ++i)
            if (name == names[i]) k = i;
        if (k < 0) {
            if (const char* meaning = plan_uncarried_setting(name))
                report.error(file, f.line, f.column,
                             "column " + plan_quoted(f.text) + ": the data file has no place for " +
                                 meaning);
            else if (name.empty())
                report.error(file, f.line, f.column, "column without a name");
            else
                ignored += (ignored.empty() ? "" : ", ") + plan_shown(trimmed(f.text));
        } else if (seen[k]) {
            report.error(file, f.line, f.column, "column " + plan_quoted(f.text) + " repeated");
            // The first column of a name keeps it: with -1 here fill_cells skips the repeat, which
            // therefore cannot overwrite the cell.
            k = -1;
        } else {
            seen[k] = true;
        }
        // One entry is pushed for each header field, ignored ones included, so index[j] stays in
        // step with field j of a record. A header of notes,channel gives {-1, 0}.
        index.push_back(k);
    }
    for (int i = 0; i < count; ++i)
        if (!seen[i])
            report.error(file, header.line, 1, std::string("missing column \"") + names[i] + "\"");
    if (!ignored.empty())
        report.note(file, 0, 0,
                    "columns this plan has no use for, ignored: " + ignored +
                        " (the columns are listed in formats.md)");
    return index;
}

// Puts the fields of a record into the cells their header names.
void fill_cells(const csv_record& rec, const std::vector<int>& index, plan_cell* cells,
                const std::string& file, plan_report& report) {
    // A record of the wrong length is told once and still filled as far as both lists go. With 21
    // header fields and 20 in the record, the cell of the last column is left as the row was made.
    if (rec.fields.size() != index.size())
        report.error(file, rec.line, 1,
                     std::to_string(rec.fields.size()) + " fields where the header has " +
                         std::to_string(index.size()));
    for (std::size_t j = 0; j < rec.fields.size() && j < index.size(); ++j) {
        if (index[j] < 0) continue;
        plan_cell& c = cells[index[j]];
        // Given even when the text is empty: an empty field is not the same as a column the file
        // does not have.
        c.state = cell_state::given;
        c.text = rec.fields[j].text;
        c.line = rec.fields[j].line;
        c.column = rec.fields[j].column;
    }
}

}  // namespace

void read_plan_csv(const std::vector<csv_record>& records, const std::string& file,
                   plan_source& plan, plan_report& report) {
    if (records.empty()) {
        report.error(file, 0, 0, "empty: a channel plan starts with its header line");
        return;
    }
    const std::vector<int> index =
        map_header(records[0], channel_column_names.data(), num_channel_columns, file, report);
    // Record 0 is the header. Rows are read even after header errors, so one run can tell the
    // faults of both.
    for (std::size_t r = 1; r < records.size(); ++r) {
        plan_channel_row row;
        row.line = records[r].line;
        row.column = 1;
        fill_cells(records[r], index, row.cells, file, report);
        plan.channels.push_back(std::move(row));
    }
}

void read_systems_csv(const std::vector<csv_record>& records, const std::string& file,
                      plan_source& plan, plan_report& report) {
    // plan_import does not look for an empty systems file itself, so it is told here; the return
    // also keeps records[0] below from being read when there is none.
    if (records.empty()) {
        report.error(file, 0, 0, "empty: a systems CSV starts with its header line");
        return;
    }
    const std::vector<int> index =
        map_header(records[0], system_column_names, num_system_columns, file, report);
    for (std::size_t r = 1; r < records.size(); ++r) {
        plan_repeater_row row;
        row.line = records[r].line;
        row.column = 1;
        fill_cells(records[r], index, row.cells, file, report);
        // Every row of the CSV is one repeater: an empty repeater cell is an error.
        if (row.cells[sys_col_repeater].given() &&
            trimmed(row.cells[sys_col_repeater].text).empty())
            row.cells[sys_col_repeater].state = cell_state::missing;
        plan.repeaters.push_back(std::move(row));
    }
}

std::string channel_value_text(const personality& p, int ch, const channel_column& col) {
    // Only 'T' makes a channel trunked; any other mode is written as conventional.
    const bool trunked = p.mode_array[ch] == 'T';
    // Must come before the switch: a column's member pointers are null for a kind of channel it
    // does not apply to, and must not be followed. For home_repeater on a conventional channel, 2
    // & 1 is 0 and the text is empty.
    if ((col.applies & (trunked ? to_trunked : to_conventional)) == 0) return "";
    const conv_type& c = p.chan[ch].convent;
    switch (col.kind) {
        case plan_kind::channel_number:
            return std::to_string(ch);
        case plan_kind::channel_type:
            return trunked ? "T" : "C";
        case plan_kind::rx_frequency:
        case plan_kind::tx_frequency:
            return frequency_text(c.*col.conv_value, col.kind == plan_kind::rx_frequency);
        case plan_kind::tone:
            return tone_text(c.*col.conv_tone_type, c.*col.conv_value);
        case plan_kind::flag:
        case plan_kind::number:
            // A column of both kinds, such as scan_group, points into each struct, so the mode
            // picks the one that is read.
            return std::to_string(trunked ? p.chan[ch].ltr.*col.ltr_int : c.*col.conv_int);
    }
    return "";
}

std::string plan_csv_text(const personality& p) {
    std::string text = csv_line(
        std::vector<std::string>(channel_column_names.begin(), channel_column_names.end()));
    const int num_ch = programmed_channel_run(p);
    for (int ch = 1; ch <= num_ch; ++ch) {
        std::vector<std::string> fields;
        // A column that does not apply still adds an empty field, which keeps the line as long as
        // the header.
        for (const channel_column& col : channel_columns)
            fields.push_back(channel_value_text(p, ch, col));
        text += csv_line(fields);
    }
    return text;
}

std::string systems_csv_text(const personality& p) {
    std::string text = csv_line(
        std::vector<std::string>(system_column_names, system_column_names + num_system_columns));
    const int t_sys = used_system_run(p);
    // Systems and repeaters count from 1. Transmit is written before receive to follow
    // system_column_names; the other order would put each frequency under the wrong name.
    for (int s = 1; s <= t_sys; ++s)
        for (int r = 1; r <= num_repeaters; ++r)
            text += csv_line({std::to_string(s), std::to_string(r),
                              frequency_text(sys_tx(p.sys_freq_table[s], r), false),
                              frequency_text(sys_rx(p.sys_freq_table[s], r), true)});
    return text;
}
