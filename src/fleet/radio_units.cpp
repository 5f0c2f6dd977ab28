/*
 * Reads a units file into a table, picks units from it by name, and makes each unit's image from a
 * template. parse_units runs the text through the CSV reader, then the header, then each row, and
 * gathers complaints in a plan_report that ends up in table.errors. check_units_against adds those
 * that depend on the template. A table can hold good units and errors side by side, so a caller
 * must look at errors before using the units. The image functions all take their channels from
 * image_trunked_channels, so they agree on which records carry an LTR ID.
 */
#include "fleet/radio_units.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "encoding/eeprom_layout.h"
#include "plans/plan_csv_table.h"
#include "plans/plan_report.h"
#include "plans/plan_values.h"

namespace {

using namespace eeprom_layout;

// The LTR form's ID field: as many digits as its highest ID has.
constexpr int digits_of(int n) {
    // Counts by dropping the last digit each time: 249, 24, 2 gives 3.
    return n < 10 ? 1 : 1 + digits_of(n / 10);
}
constexpr int id_digits = digits_of(ltr_id_max);

std::string id_range() {
    return "0 to " + std::to_string(ltr_id_max);
}

// What the units file is, for the messages that refuse one that is no text.
constexpr text_kind units_text{"a units file", "a units file is CSV text", 0};

// The report's messages as the units file's complaints, in the order found.
void add_errors(const plan_report& report, std::vector<units_message>& errors) {
    for (const plan_message& m : report.messages) errors.push_back({plan_message_place(m), m.text});
}

// False, with the reason, when the text is no LTR ID the form would take.
bool read_id(const std::string& text, int& id, std::string& why) {
    if (text.empty()) {
        why = "empty; an LTR ID is " + id_range();
        return false;
    }
    for (char c : text)
        if (c < '0' || c > '9') {
            why = "not a whole number; an LTR ID is " + id_range();
            return false;
        }
    // The length is tested before the conversion, so std::stoi never sees a number too big for an
    // int and can't throw. Leading zeros count as digits: with three allowed, 007 is read as 7 and
    // 0007 is refused.
    if (static_cast<int>(text.size()) > id_digits) {
        why = "more than " + std::to_string(id_digits) + " digits; an LTR ID is " + id_range();
        return false;
    }
    id = std::stoi(text);
    if (id > ltr_id_max) {
        why = "outside " + id_range();
        return false;
    }
    return true;
}

// The channel of a column named chN_ltr_id, or 0 for any other name.
int override_channel(const std::string& column) {
    unsigned ch = 0;
    char tail[16] = {};
    int used = 0;
    // The longest valid name, ch50_ltr_id, has 11 characters, so anything over 12 can be turned
    // away before the scan.
    if (column.size() > 12 || column.compare(0, 2, "ch") != 0) return 0;
    // The first digit must be 1 to 9 because sscanf's %u would also take spaces, a sign or a
    // leading zero. Each channel thus has a single spelling, and the duplicate test on column
    // names also catches a channel given twice.
    if (column.size() < 3 || column[2] < '1' || column[2] > '9') return 0;
    if (std::sscanf(column.c_str(), "ch%2u%11[a-z_]%n", &ch, tail, &used) != 2) return 0;
    // %n tells how far the scan got, so trailing characters are caught: ch1_ltr_id9 scans as
    // channel 1 with the right tail, but stops at 10 of its 11 characters.
    if (static_cast<std::size_t>(used) != column.size() || std::strcmp(tail, "_ltr_id") != 0)
        return 0;
    return ch >= 1 && ch <= num_channels ? static_cast<int>(ch) : 0;
}

// C0 controls, DEL, and the C1 controls as UTF-8 writes them (C2 80 to
// C2 9F), which a terminal would act on when the name is shown.
bool has_control_character(const std::string& s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c == 0x7F) return true;
        // The second byte decides: C2 85 is a control and is refused, while C2 B0, the degree
        // sign, passes.
        if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) < 0xA0 &&
            static_cast<unsigned char>(s[i + 1]) >= 0x80)
            return true;
    }
    return false;
}

struct header_columns {
    int unit = -1;
    int ltr_id = -1;
    int serial = -1;
    std::vector<int> channel;  // per column: its override channel, or 0
};

// Fills h with the position of each known column. False only when unit or ltr_id is missing, since
// no row can be read without them; an unknown or repeated column is reported, but the rows are
// still read so that their errors show in the same run.
bool read_header(const std::string& name, const csv_record& row, header_columns& h,
                 units_table& table, plan_report& report) {
    std::map<std::string, int> seen;
    h.channel.assign(row.fields.size(), 0);
    for (std::size_t i = 0; i < row.fields.size(); ++i) {
        // Spreadsheets like to capitalise headers; the names are ours.
        const std::string& written = row.fields[i].text;
        const std::string col = lower_case(written);
        const int at = static_cast<int>(i) + 1;
        // The first of two equal columns counts. The second keeps 0 in h.channel and is ignored in
        // the rows.
        if (seen.count(col)) {
            report.error(name, row.line, at, "column " + plan_quoted(written) + " is there twice");
            continue;
        }
        seen[col] = static_cast<int>(i);
        if (col == "unit") {
            h.unit = static_cast<int>(i);
        } else if (col == "ltr_id") {
            h.ltr_id = static_cast<int>(i);
        } else if (col == "serial") {
            h.serial = static_cast<int>(i);
        } else if (int ch = override_channel(col)) {
            h.channel[i] = ch;
            table.override_channels.push_back(ch);
        } else {
            report.error(name, row.line, at,
                         "unknown column " + plan_quoted(written) +
                             " (the columns are unit, ltr_id, serial and chN_ltr_id for channel "
                             "N, 1 to 50)");
        }
    }
    if (h.unit < 0 || h.ltr_id < 0)
        report.error(name, row.line, 1, "the header row needs the columns unit and ltr_id");
    return h.unit >= 0 && h.ltr_id >= 0;
}

// Checks one row completely instead of stopping at its first error, and adds the unit to the table
// only if nothing was wrong. names maps each unit name to the line where it first appeared.
void read_unit(const std::string& name, const csv_record& row, const header_columns& h,
               std::map<std::string, int>& names, units_table& table, plan_report& report) {
    // This must come first: the column positions in h were taken from the header and index
    // row.fields below, so a shorter row would be read past its end.
    if (row.fields.size() != h.channel.size()) {
        report.error(name, row.line, 0,
                     "the row has " + std::to_string(row.fields.size()) + " fields, the header " +
                         std::to_string(h.channel.size()));
        return;
    }
    radio_unit u;
    u.line = row.line;
    // The array starts out as zeros, and 0 is a valid LTR ID, so each entry has to be set to -1 to
    // mean no override.
    u.channel_ltr_id.fill(-1);
    bool good = true;
    u.name = row.fields[static_cast<std::size_t>(h.unit)].text;
    const int unit_at = h.unit + 1;
    if (u.name.empty()) {
        report.error(name, row.line, unit_at, "unit: empty; every row names its unit");
        good = false;
    } else if (has_control_character(u.name)) {
        report.error(name, row.line, unit_at, "unit: holds a control character");
        good = false;
    } else if (auto seen = names.find(u.name); seen != names.end()) {
        report.error(
            name, row.line, unit_at,
            "unit " + plan_quoted(u.name) + " is also on line " + std::to_string(seen->second));
        good = false;
    }
    if (h.serial >= 0) {
        u.serial = row.fields[static_cast<std::size_t>(h.serial)].text;
        if (has_control_character(u.serial)) {
            report.error(name, row.line, h.serial + 1, "serial: holds a control character");
            good = false;
        }
    }
    for (std::size_t i = 0; i < row.fields.size(); ++i) {
        const int col = static_cast<int>(i);
        // Passes over the columns that hold no ID, such as unit and serial.
        if (col != h.ltr_id && h.channel[i] == 0) continue;
        const std::string& value = row.fields[i].text;
        // An empty override leaves -1 in place. An empty ltr_id is not skipped here and is refused
        // by read_id.
        if (h.channel[i] != 0 && value.empty()) continue;  // no override for this unit
        int id = 0;
        std::string why;
        if (!read_id(value, id, why)) {
            const std::string column = col == h.ltr_id
                                           ? std::string("ltr_id")
                                           : "ch" + std::to_string(h.channel[i]) + "_ltr_id";
            report.error(name, row.line, col + 1, column + " " + plan_quoted(value) + ": " + why);
            good = false;
        } else if (col == h.ltr_id) {
            u.ltr_id = id;
        } else {
            u.channel_ltr_id[static_cast<std::size_t>(h.channel[i])] = id;
        }
    }
    // The name is kept even when its row had errors, so a later row with the same name is still
    // reported. The line of the first one stays.
    if (!u.name.empty() && !names.count(u.name)) names[u.name] = row.line;
    if (good) table.units.push_back(std::move(u));
}

}  // namespace

namespace {

// The records through the plans' own CSV reader, so a file that is no CSV
// is told in the same words, at its line and column; then the header and
// every unit's row, each error into report.
void read_units(const std::string& name, const std::string& text, units_table& table,
                plan_report& report) {
    std::vector<csv_record> rows;
    if (!read_csv_table(text, name, rows, report, units_text)) return;
    if (rows.empty()) {
        report.error(name, 0, 0, "empty; the first row names the columns unit,ltr_id");
        return;
    }
    header_columns h;
    table.header_line = rows.front().line;
    // A header without its required columns ends the reading here, with no complaints about the
    // rows.
    if (!read_header(name, rows.front(), h, table, report)) return;
    std::map<std::string, int> names;
    for (std::size_t r = 1; r < rows.size(); ++r) read_unit(name, rows[r], h, names, table, report);
    if (rows.size() == 1) report.error(name, 0, 0, "no units below the header row");
}

}  // namespace

units_table parse_units(const std::string& name, const std::string& text) {
    units_table table;
    plan_report report;
    read_units(name, text, table, report);
    add_errors(report, table.errors);
    return table;
}

std::vector<std::size_t> select_units(const units_table& table, const std::string& name,
                                      const std::vector<std::string>& only,
                                      std::vector<units_message>& errors) {
    // Gives the unit's index, or -1 when no unit has exactly this name; hence the signed type.
    auto find = [&table](const std::string& unit) {
        for (std::size_t u = 0; u < table.units.size(); ++u)
            if (table.units[u].name == unit) return static_cast<long>(u);
        return -1L;
    };
    std::vector<std::size_t> chosen;
    auto take = [&](const std::string& unit) {
        const long u = find(unit);
        // The empty name is tested before the lookup's result, so a stray comma gets its own
        // message instead of one about an unknown unit.
        if (unit.empty()) {
            errors.push_back({"--only", "an empty unit name (names are separated by commas)"});
        } else if (u < 0) {
            errors.push_back({"--only", "unit " + plan_quoted(unit) + " is not in " + name});
        } else if (std::find(chosen.begin(), chosen.end(), static_cast<std::size_t>(u)) !=
                   chosen.end()) {
            errors.push_back({"--only", "unit " + plan_quoted(unit) + " is named twice"});
        } else {
            chosen.push_back(static_cast<std::size_t>(u));
        }
    };
    for (const std::string& value : only) {
        // The whole value is tried as a name before it is split. With a unit called A,B in the
        // file, the value A,B picks that one unit; without it, the units A and B.
        if (find(value) >= 0) {
            take(value);
            continue;
        }
        std::size_t start = 0;
        for (;;) {
            const std::size_t comma = value.find(',', start);
            // For the last piece the count is npos, which substr takes as the rest of the string.
            // A,,B gives A, an empty name and B, and the empty one is reported.
            take(value.substr(start, comma == std::string::npos ? comma : comma - start));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }
    return chosen;
}

std::vector<int> image_trunked_channels(const unsigned char* image) {
    std::vector<int> channels;
    const int num_ch = image[channel_count_address];
    // The count is a byte read from the image and can be as high as 255, so num_channels also
    // bounds the loop.
    for (int ch = 1; ch <= num_ch && ch <= num_channels; ++ch)
        if (is_trunked_record(image + record_address(ch))) channels.push_back(ch);
    return channels;
}

void check_units_against(units_table& table, const std::string& name, const unsigned char* image,
                         const std::string& image_name) {
    const std::vector<int> trunked = image_trunked_channels(image);
    plan_report report;
    // With no trunked channel, every override would fail for the same reason, so this one error
    // stands for them all.
    if (trunked.empty())
        report.error(image_name, 0, 0, "no trunked channel, so a unit's LTR ID has nowhere to go");
    else
        for (int ch : table.override_channels)
            if (std::find(trunked.begin(), trunked.end(), ch) == trunked.end())
                report.error(name, table.header_line, 0,
                             "ch" + std::to_string(ch) + "_ltr_id: channel " + std::to_string(ch) +
                                 " of " + image_name + " is not a trunked channel");
    add_errors(report, table.errors);
}

std::string image_ltr_ids(const unsigned char* image) {
    std::vector<std::pair<int, std::vector<int>>> ids;  // ID: its channels
    for (int ch : image_trunked_channels(image)) {
        ltr_type t{};
        // Takes only the ltr_id entries of the bit table. The loop goes on after a match, so an ID
        // spread over several entries is read in full.
        for (const auto& f : ltr_bits)
            if (f.field == &ltr_type::ltr_id) get_bits(image + record_address(ch), f, t);
        // A linear search over a vector keeps the IDs in the order they were first met, where a
        // map would sort them.
        auto same = std::find_if(ids.begin(), ids.end(),
                                 [&t](const auto& id) { return id.first == t.ltr_id; });
        // insert returns the position of the new element. The old iterator can't be kept, as the
        // vector may have moved its contents.
        if (same == ids.end()) same = ids.insert(ids.end(), {t.ltr_id, {}});
        same->second.push_back(ch);
    }
    std::string text;
    for (const auto& [id, channels] : ids) {
        text += (text.empty() ? "" : ", ") + std::to_string(id) +
                (channels.size() == 1 ? " (channel " : " (channels ");
        for (std::size_t i = 0; i < channels.size(); ++i)
            text += (i ? ", " : "") + std::to_string(channels[i]);
        text += ")";
    }
    return text;
}

void unit_image(const unsigned char* template_image, const radio_unit& unit, unsigned char* out) {
    // The whole template is copied first and the IDs are then set in the copy. The two buffers
    // must not overlap, as memcpy does not allow it.
    std::memcpy(out, template_image, e2_size);
    for (int ch : image_trunked_channels(template_image)) {
        // An override of 0 counts, because only a negative entry means none. For a unit with
        // ltr_id 101 and channel 5 set to 0, channel 5 gets 0 and the other trunked channels
        // without an override get 101.
        const int id = unit.channel_ltr_id[static_cast<std::size_t>(ch)] >= 0
                           ? unit.channel_ltr_id[static_cast<std::size_t>(ch)]
                           : unit.ltr_id;
        ltr_type t{};
        t.ltr_id = id;
        // The other fields of t are zero and are not put, so they can't overwrite the template's
        // settings in this record.
        for (const auto& f : ltr_bits)
            if (f.field == &ltr_type::ltr_id) put_bits(out + record_address(ch), f, t);
    }
}
