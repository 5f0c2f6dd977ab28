/*
 * Reads a parsed JSON tree into a plan_source and writes a personality as JSON text. On reading,
 * read_plan_json walks the root's members and sends channels and systems to their own functions; a
 * shared reader checks node kinds, fills cells by name and gathers ignored keys for one closing
 * note. Scalars become the same text cells a CSV gives, so later steps need not know the form. On
 * writing, values come from the text functions the CSV writer uses too, and the JSON library
 * writes each one.
 */
#include "plans/plan_json.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "encoding/personality.h"
#include "plans/plan_csv.h"
#include "plans/plan_radio.h"
#include "plans/plan_values.h"

namespace {

using ordered = nlohmann::ordered_json;

// Holds references only, so the file name, report and ignored list must outlive it. They also let
// the const methods below report errors and add to ignored.
struct reader {
    const std::string& file;
    plan_report& report;
    // The keys of channels, systems and repeaters of no use here, each
    // named once in a note at the end.
    std::vector<std::string>& ignored;

    void error(int line, int column, const std::string& text) const {
        report.error(file, line, column, text);
    }

    bool expect(const json_node& n, json_node::kind k, const std::string& what) const {
        if (n.k == k) return true;
        error(n.line, n.column,
              what + ": " + json_kind_name(n.k) + " where " + json_kind_name(k) + " belongs");
        return false;
    }

    // A scalar into a cell, as a CSV field would hold it.
    void cell(const json_member& m, plan_cell& c) const {
        // The first value of a repeated key stays; the later one is told and dropped.
        if (c.state == cell_state::given) {
            error(m.line, m.column, "key \"" + m.key + "\" repeated");
            return;
        }
        c.state = cell_state::given;
        c.line = m.value.line;
        c.column = m.value.column;
        switch (m.value.k) {
            case json_node::kind::null_value:
                // Null counts as a given, empty value, like an empty CSV field; leaving the key
                // out does not.
                c.text.clear();
                break;
            case json_node::kind::boolean:
                // Named as written; 1 or 0 only where a flag or a whole number belongs.
                c.text = m.value.text;
                c.literal = true;
                break;
            case json_node::kind::number:
            case json_node::kind::string:
                c.text = m.value.text;
                break;
            case json_node::kind::object:
            case json_node::kind::array:
                error(m.value.line, m.value.column,
                      m.key + ": " + json_kind_name(m.value.k) + " where a value belongs");
                // The fault has just been told, so the cell does not go back to missing, the state
                // of a key that was never written.
                c.state = cell_state::absent;
                break;
        }
    }

    void unknown(const json_member& m, const char* where) const {
        if (const char* meaning = plan_uncarried_setting(m.key))
            error(m.line, m.column,
                  "key \"" + m.key + "\": the data file has no place for " + meaning);
        else
            error(m.line, m.column,
                  "unknown key " + plan_quoted(m.key) + " in " + where +
                      " (the keys are listed in formats.md)");
    }

    // A key of an object whose keys are all known when missing: a
    // customer's own (a name, notes) is ignored, and a misspelled one leaves
    // its own key missing; a setting the data file has no place for is an
    // error all the same.
    void ignore(const json_member& m, const char* where) const {
        if (plan_uncarried_setting(m.key) != nullptr) {
            unknown(m, where);
            return;
        }
        const std::string shown = plan_shown(m.key);
        // Compared in the form shown, so a "notes" key on fifty channels is named once.
        if (std::find(ignored.begin(), ignored.end(), shown) == ignored.end())
            ignored.push_back(shown);
    }

    // The members of an object into cells named by names; every name not
    // given is missing.
    void cells(const json_node& object, const char* const* names, int count, plan_cell* out,
               const char* where) const {
        // Set before the members are read, so that whatever is still missing afterwards had no key
        // in the object. It also clears the given state that cell() takes as a sign of a repeat.
        for (int k = 0; k < count; ++k) out[k].state = cell_state::missing;
        for (const json_member& m : object.members) {
            int k = 0;
            while (k < count && m.key != names[k]) ++k;
            if (k == count)
                ignore(m, where);
            else
                cell(m, out[k]);
        }
        // A repeated key leaves the cell given; missing ones keep the object's place.
        for (int k = 0; k < count; ++k)
            if (out[k].state == cell_state::missing) {
                // A missing key has no place of its own in the text, so a message about it points
                // at the start of the object.
                out[k].line = object.line;
                out[k].column = object.column;
            }
    }
};

void read_channels(const reader& r, const json_node& list, plan_source& plan) {
    if (!r.expect(list, json_node::kind::array, "channels")) return;
    for (const json_node& item : list.items) {
        // An item of the wrong kind is told and skipped, and the items after it are still read.
        if (!r.expect(item, json_node::kind::object, "a channel")) continue;
        plan_channel_row row;
        row.line = item.line;
        row.column = item.column;
        r.cells(item, channel_column_names.data(), num_channel_columns, row.cells, "a channel");
        plan.channels.push_back(std::move(row));
    }
}

// Flattens one system into the row form of the systems CSV: a head row for the system itself, then
// one row per repeater carrying a copy of its system cell. A system with two repeaters gives three
// rows.
void read_system(const reader& r, const json_node& item, plan_source& plan) {
    plan_repeater_row head;
    head.line = item.line;
    head.column = item.column;
    head.system_only = true;
    head.cells[sys_col_system].state = cell_state::missing;
    // Only noted in the loop and read after it, because "repeaters" may stand before "system" in
    // the object and its rows need the finished system cell. A second "repeaters" is told and the
    // first one kept.
    const json_node* repeaters = nullptr;
    for (const json_member& m : item.members) {
        if (m.key == "system")
            r.cell(m, head.cells[sys_col_system]);
        else if (m.key == "repeaters" && repeaters == nullptr)
            repeaters = &m.value;
        else if (m.key == "repeaters")
            r.error(m.line, m.column, "key \"repeaters\" repeated");
        else
            r.ignore(m, "a system");
    }
    // Pushed before the list is looked at, so a system whose repeaters are absent or of the wrong
    // kind still leaves its row. A copy goes in, as head is used again below.
    plan.repeaters.push_back(head);
    if (repeaters == nullptr || !r.expect(*repeaters, json_node::kind::array, "repeaters")) return;
    for (const json_node& rep : repeaters->items) {
        if (!r.expect(rep, json_node::kind::object, "a repeater")) continue;
        plan_repeater_row row;
        row.line = rep.line;
        row.column = rep.column;
        // Both arrays are passed from their second entry, which keeps names and cells in step:
        // names[0] is then "repeater" and out[0] is cells[sys_col_repeater].
        r.cells(rep, system_column_names + 1, num_system_columns - 1, row.cells + 1, "a repeater");
        // The system's own cell, whose faults are told with the system.
        row.cells[sys_col_system] = head.cells[sys_col_system];
        // Without this, a bad system number would be told again for each repeater that copies it.
        row.cells[sys_col_system].quiet = true;
        row.system_inherited = true;
        plan.repeaters.push_back(std::move(row));
    }
}

}  // namespace

void read_plan_json(const json_node& root, const std::string& file, plan_source& plan,
                    plan_report& report) {
    std::vector<std::string> ignored;
    const reader r{file, report, ignored};
    if (!r.expect(root, json_node::kind::object, "the plan")) return;
    const json_node* channels = nullptr;
    for (const json_member& m : root.members) {
        if (m.key == "radio") {
            // given is set only for a value that is an object, so a "radio" of the wrong kind
            // leaves the plan without settings of its own.
            if (plan.radio.given) {
                r.error(m.line, m.column, "key \"radio\" repeated");
            } else if (r.expect(m.value, json_node::kind::object, "radio")) {
                plan.radio.given = true;
                plan.radio.line = m.value.line;
                plan.radio.column = m.value.column;
                r.cells(m.value, radio_key_names, num_radio_keys, plan.radio.cells, "radio");
            }
        } else if (m.key == "channels") {
            if (channels != nullptr) r.error(m.line, m.column, "key \"channels\" repeated");
            // Set even when the value is not a list, so that fault is not followed by a message
            // that "channels" is missing.
            channels = &m.value;
            read_channels(r, m.value, plan);
        } else if (m.key == "systems") {
            if (r.expect(m.value, json_node::kind::array, "systems"))
                for (const json_node& item : m.value.items)
                    if (r.expect(item, json_node::kind::object, "a system"))
                        read_system(r, item, plan);
        } else {
            // An error here, where channels and repeaters only ignore such a key: nothing in this
            // function tells a missing "radio" or "systems", so a misspelled one would otherwise
            // pass with just a note.
            r.unknown(m, "the plan");
        }
    }
    if (channels == nullptr)
        r.error(root.line, root.column, "missing \"channels\" (a list, empty for none)");
    if (!ignored.empty()) {
        std::string names;
        for (const std::string& n : ignored) names += (names.empty() ? "" : ", ") + n;
        report.note(file, 0, 0,
                    "keys this plan has no use for, ignored: " + names +
                        " (the keys are listed in formats.md)");
    }
}

namespace {

// A number as the plan writes it: the text's own digits.
ordered number_of(const std::string& text) {
    // An empty text becomes null, which the reader takes back as an empty value.
    if (text.empty()) return nullptr;
    long whole = 0;
    // Whole numbers stay integers, so "12" is written 12 and not 12.0. A point or an exponent, as
    // in "451.5", sends the text on to the double below.
    if (text.find_first_of(".eE") == std::string::npos && read_whole(text, whole) == whole_read::ok)
        return whole;
    double v = 0.0;
    read_double(text, v);
    return v;
}

ordered channel_object(const personality& p, int ch) {
    ordered o = ordered::object();
    for (const channel_column& col : channel_columns) {
        // A key that does not apply is left out, where the CSV has to keep an empty field in its
        // place.
        if ((col.applies & (p.mode_array[ch] == 'T' ? to_trunked : to_conventional)) == 0) continue;
        const std::string text = channel_value_text(p, ch, col);
        // The type and the tones stay strings: a DPL code such as "D023" is no JSON number, and
        // "67.0" keeps its digits. A channel without a tone gets null.
        if (col.kind == plan_kind::channel_type || col.kind == plan_kind::tone)
            o[col.name] = text.empty() ? ordered(nullptr) : ordered(text);
        else
            o[col.name] = number_of(text);
    }
    return o;
}

ordered repeater_object(const sys_freq& system, int r) {
    // These keys must match system_column_names from its second entry on, or the reader would
    // ignore them and call its own missing. The ordered type keeps them in this order.
    return {{"repeater", r},
            {"tx_mhz", number_of(frequency_text(sys_tx(system, r), false))},
            {"rx_mhz", number_of(frequency_text(sys_rx(system, r), true))}};
}

}  // namespace

std::string plan_json_text(const personality& p) {
    ordered radio = ordered::object();
    // The position in radio_key_names serves as the radio_key, so names and enum must keep one
    // order.
    for (int k = 0; k < num_radio_keys; ++k)
        radio[radio_key_names[k]] = number_of(radio_setting_text(p, static_cast<radio_key>(k)));
    // One channel or repeater a line, so the file reads (and compares) like
    // the CSV; every value is written by the library.
    std::string text = "{\n  \"radio\": " + radio.dump() + ",\n  \"channels\": [";
    const int num_ch = programmed_channel_run(p);
    for (int ch = 1; ch <= num_ch; ++ch)
        text += std::string(ch == 1 ? "\n" : ",\n") + "    " + channel_object(p, ch).dump();
    // With no channels the bracket closes on the same line, giving "channels": []; otherwise it
    // goes on a line of its own.
    text += std::string(num_ch > 0 ? "\n  ]" : "]") + ",\n  \"systems\": [";
    const int t_sys = used_system_run(p);
    for (int s = 1; s <= t_sys; ++s) {
        // The comma is put before each system but the first, so none trails after the last, which
        // JSON does not allow.
        text += std::string(s == 1 ? "\n" : ",\n") + "    {\"system\":" + std::to_string(s) +
                ",\"repeaters\":[";
        for (int r = 1; r <= num_repeaters; ++r)
            text += std::string(r == 1 ? "\n" : ",\n") + "      " +
                    repeater_object(p.sys_freq_table[s], r).dump();
        text += "\n    ]}";
    }
    text += std::string(t_sys > 0 ? "\n  ]" : "]") + "\n}\n";
    return text;
}
