// Small plans for the plan tests: a channel plan CSV built row by row from
// a conventional or a trunked channel with some columns changed, and a
// systems CSV.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "plans/plan_fields.h"
#include "plans/plan_import.h"

namespace plan_support {

using overrides = std::map<std::string, std::string>;

// Fields go in as they are, without CSV quoting, so a value holding a comma must arrive already
// quoted. An empty list gives a bare newline.
inline std::string join(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) line += (i ? "," : "") + fields[i];
    return line + "\n";
}

// The header line, without the columns named in leave_out, with extra ones.
inline std::string header(const std::vector<std::string>& leave_out = {},
                          const std::vector<std::string>& extra = {}) {
    std::vector<std::string> names;
    // Walks channel_columns in the same order as row does, so header and rows line up as long as
    // both get the same leave_out.
    for (const channel_column& c : channel_columns) {
        bool out = false;
        for (const std::string& l : leave_out) out = out || l == c.name;
        if (!out) names.push_back(c.name);
    }
    // Extra names follow the table's columns, where row puts its extra values.
    for (const std::string& e : extra) names.push_back(e);
    return join(names);
}

// Looks a column up in changed first, then in base, and writes an empty field when neither has it.
// Mapping a column to "" in changed therefore blanks a value that base would give.
inline std::string row(const overrides& base, const overrides& changed,
                       const std::vector<std::string>& leave_out = {}) {
    std::vector<std::string> fields;
    for (const channel_column& c : channel_columns) {
        bool out = false;
        for (const std::string& l : leave_out) out = out || l == c.name;
        // A left-out column loses its field altogether, even when changed names it, instead of
        // leaving an empty one.
        if (out) continue;
        auto at = changed.find(c.name);
        if (at == changed.end()) at = base.find(c.name);
        fields.push_back(at == base.end() ? "" : at->second);
    }
    // Names that are no channel column add their values at the end, in the map's order, which is
    // sorted by name. The extra names given to header must be in that same sorted order, or the
    // values land under the wrong heading.
    for (const auto& [name, value] : changed)
        if (channel_column_index(name) < 0) fields.push_back(value);
    return join(fields);
}

// A conventional channel: 450.0125 / 455.0125, no tones, every flag 0.
inline std::string conv(int ch, const overrides& changed = {},
                        const std::vector<std::string>& leave_out = {}) {
    // Columns not listed here, such as the tones, come out empty. A "channel" entry in changed
    // wins over ch.
    const overrides base = {{"channel", std::to_string(ch)},
                            {"type", "C"},
                            {"rx_mhz", "450.0125"},
                            {"tx_mhz", "455.0125"},
                            {"busy_lockout", "0"},
                            {"scan_list", "1"},
                            {"scan_group", "0"},
                            {"time_out_timer", "0"},
                            {"rf_power", "1"},
                            {"call_light", "0"}};
    return row(base, changed, leave_out);
}

// A trunked channel on system 1.
inline std::string trunked(int ch, const overrides& changed = {}) {
    // There is no leave_out here, so the row has all columns and needs a header that leaves none
    // out. The system column says 1, which systems(1) or more provides.
    const overrides base = {{"channel", std::to_string(ch)},
                            {"type", "T"},
                            {"ltr_id", "12"},
                            {"priority_id", "0"},
                            {"home_repeater", "3"},
                            {"system", "1"},
                            {"block_low_id", "0"},
                            {"block_high_id", "0"},
                            {"id_transpond", "0"},
                            {"interconnect", "0"},
                            {"area", "0"},
                            {"scan_list", "1"},
                            {"scan_group", "0"},
                            {"time_out_timer", "0"},
                            {"rf_power", "1"},
                            {"call_light", "0"}};
    return row(base, changed);
}

// Systems 1..count, each with repeaters 1 and 2.
inline std::string systems(int count) {
    std::string text = "system,repeater,tx_mhz,rx_mhz\n";
    // The frequencies depend on the repeater alone: system 1, repeater 2 gives
    // "1,2,451.2000,456.2000", and system 2 repeats the same pair. A count of 0 leaves just the
    // header line.
    for (int s = 1; s <= count; ++s)
        for (int r = 1; r <= 2; ++r)
            text += std::to_string(s) + "," + std::to_string(r) + ",451." + std::to_string(r) +
                    "000,456." + std::to_string(r) + "000\n";
    return text;
}

// Empty systems_text means that no systems file is given. A test that wants one present but empty
// has to set with_systems on the result itself.
inline plan_input csv_plan(const std::string& text, const std::string& systems_text = "") {
    plan_input in;
    in.file = "plan.csv";
    in.text = text;
    in.with_systems = !systems_text.empty();
    in.systems_file = "systems.csv";
    in.systems_text = systems_text;
    return in;
}

// Leaves the format and the systems members as plan_input sets them up; the file name and text are
// all that is filled in.
inline plan_input json_plan(const std::string& text) {
    plan_input in;
    in.file = "plan.json";
    in.text = text;
    return in;
}

// Every message as "place: text", warnings and notes marked, one a line;
// the notes told only with -v when details is true.
inline std::string messages(const plan_report& r, bool details = false) {
    std::string text;
    for (const plan_message& m : r.messages) {
        // Skipped before anything is written, so a detail message leaves no blank line. The rest
        // keep the report's own order and are not merged.
        if (m.detail && !details) continue;
        const char* mark = m.severity == plan_severity::warning ? "warning: "
                           : m.severity == plan_severity::note  ? "note: "
                                                                : "";
        text += mark + plan_message_place(m) + ": " + m.text + "\n";
    }
    return text;
}

}  // namespace plan_support
