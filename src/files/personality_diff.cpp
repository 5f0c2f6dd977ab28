#include "files/personality_diff.h"

#include <cmath>

#include "encoding/eeprom_layout.h"
#include "encoding/field_id.h"
#include "platform/text_format.h"

namespace {

using difference_list = std::vector<personality_difference>;

std::string number_text(int v) {
    return text_format("%d", v);
}

// Two values the usual format shows alike, with as many decimals as tell
// them apart, or at last with every digit a float holds.
void exact_texts(float a, float b, std::string& x, std::string& y) {
    for (int decimals = 1; decimals <= 9; ++decimals) {
        x = text_format("%.*f", decimals, static_cast<double>(a));
        y = text_format("%.*f", decimals, static_cast<double>(b));
        if (x != y) return;
    }
    x = text_format("%.9g", static_cast<double>(a));
    y = text_format("%.9g", static_cast<double>(b));
}

// The forms' "%8.4f", without the padding it gives 99.9 MHz.
std::string frequency_text(float mhz) {
    std::string text = text_format("%8.4f", static_cast<double>(mhz));
    text.erase(0, text.find_first_not_of(' '));
    return text;
}

// What a difference is about: the place ("channel 3", "system 2", none for
// the radio-wide settings) and the field, by its id and name, or a label
// of its own ("5R" of a system; none for the kind of a channel).
struct field_at {
    std::string place;
    field_id id = field_id::none;
    std::string label;

    field_at(std::string where, field_id field)
        : place(std::move(where)), id(field), label(field_name(field)) {}
    field_at(std::string where, std::string own_label = "")
        : place(std::move(where)), label(std::move(own_label)) {}

    std::string subject() const {
        if (place.empty()) return label;
        return label.empty() ? place : place + " " + label;
    }
};

void add(difference_list& out, const field_at& f, std::string before, std::string after) {
    out.push_back({f.subject(), std::move(before), std::move(after), f.place, f.id});
}

// A whole-number field: its text in the report's terms, or the plain number
// when those terms would show two different values alike.
void compare_int(difference_list& out, const field_at& subject, int a, int b,
                 std::string (*text)(int) = number_text) {
    if (a == b) return;
    std::string x = text(a), y = text(b);
    if (x == y) {
        x = number_text(a);
        y = number_text(b);
    }
    add(out, subject, x, y);
}

bool same_float(float a, float b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

void compare_float(difference_list& out, const field_at& subject, float a, float b,
                   std::string (*text)(float) = frequency_text) {
    if (same_float(a, b)) return;
    std::string x = text(a), y = text(b);
    if (x == y) exact_texts(a, b, x, y);
    add(out, subject, x, y);
}

// ---- Radio-wide settings, in the report's order and units ----

void compare_settings(difference_list& out, const personality& a, const personality& b) {
    compare_int(out, {"", field_id::radio_time_out_time}, a.time_out_time, b.time_out_time);
    // The report drops the fraction of the dwell time; where that hides a
    // difference the exact values show it.
    compare_float(out, {"", field_id::radio_scan_dwell_time}, a.scan_dwell_time, b.scan_dwell_time,
                  [](float s) { return number_text(static_cast<int>(s)); });
    compare_int(out, {"", field_id::radio_en_chan_mon}, a.en_chan_mon, b.en_chan_mon,
                [](int v) { return std::string(v == 1 ? "enabled" : "disabled"); });
    compare_int(out, {"", field_id::radio_pll_lock_time}, a.pll_lock_time, b.pll_lock_time,
                [](int v) { return number_text(v * pll_lock_step_ms); });
    compare_int(out, {"", field_id::radio_ltr_handshake}, a.ltr_handshake, b.ltr_handshake,
                [](int v) { return number_text(v * ltr_handshake_step_ms); });
    compare_int(out, {"", field_id::radio_ltr_scan_time}, a.ltr_scan_time, b.ltr_scan_time,
                [](int v) { return number_text(v * ltr_scan_step_ms); });
    compare_int(out, {"", field_id::radio_ltr_inv}, a.ltr_inv, b.ltr_inv,
                [](int v) { return std::string(v == 1 ? "inverted" : "not inverted"); });
}

// ---- Channels ----

std::string channel_kind(char mode) {
    switch (mode) {
        case 'U':
            return "not programmed";
        case 'C':
            return "conventional";
        case 'T':
            return "trunked";
    }
    return text_format("mode %d", mode);
}

std::string tone_method(int method) {
    constexpr const char* names[] = {"none", "CTCSS", "DPL"};
    if (method >= 0 && method <= 2) return names[method];
    return number_text(method);
}

// A tone as its method shows it: a CTCSS tone in Hz, a DPL code as D023
// (the nearest whole number: a half added, then cut off).
std::string tone_value(int method, float value) {
    if (method == eeprom_layout::tone_none) return "none";
    if (method == eeprom_layout::tone_dpl)
        return text_format("D%03ld", static_cast<long>(static_cast<double>(value) + 0.5));
    return text_format("%.1f", static_cast<double>(value));
}

// A direction's method and tone; a tone with no method on either side is
// no part of the channel.
void compare_tone(difference_list& out, const std::string& channel, field_id method, field_id value,
                  int method_a, float value_a, int method_b, float value_b) {
    compare_int(out, {channel, method}, method_a, method_b, tone_method);
    if (method_a == eeprom_layout::tone_none && method_b == eeprom_layout::tone_none) return;
    std::string x = tone_value(method_a, value_a), y = tone_value(method_b, value_b);
    if (x == y) {
        if (same_float(value_a, value_b)) return;
        exact_texts(value_a, value_b, x, y);
    }
    add(out, {channel, value}, x, y);
}

struct conv_flag {
    field_id id;
    int conv_type::*field;
};

// The conventional channel's flags and numbers, in the report's column
// order after the tones (BCL SCN GRP EXT RF TOT CALL).
constexpr conv_flag conv_flags[] = {
    {field_id::conv_busy_lockout, &conv_type::busy_lockout},
    {field_id::conv_scan_list_enb, &conv_type::scan_list_enb},
    {field_id::conv_scan_group_num, &conv_type::scan_group_num},
    {field_id::conv_ext_opt_a, &conv_type::ext_opt_a},
    {field_id::conv_rf_pwr, &conv_type::rf_pwr},
    {field_id::conv_tot_status, &conv_type::tot_status},
    {field_id::conv_call_light, &conv_type::call_light},
};

void compare_conventional(difference_list& out, const std::string& channel, const conv_type& a,
                          const conv_type& b) {
    compare_float(out, {channel, field_id::conv_rx_freq}, a.rx_freq, b.rx_freq);
    compare_float(out, {channel, field_id::conv_tx_freq}, a.tx_freq, b.tx_freq);
    compare_tone(out, channel, field_id::conv_sel_call_dec, field_id::conv_ch_dec, a.sel_call_dec,
                 a.ch_dec, b.sel_call_dec, b.ch_dec);
    compare_tone(out, channel, field_id::conv_sel_call_enc, field_id::conv_ch_enc, a.sel_call_enc,
                 a.ch_enc, b.sel_call_enc, b.ch_enc);
    for (const conv_flag& f : conv_flags) compare_int(out, {channel, f.id}, a.*f.field, b.*f.field);
}

struct ltr_field {
    field_id id;
    int ltr_type::*field;
};

// The trunked channel's fields, in the report's column order (ID PRI HOME
// SYS BLK DEC TSP INT SCN GRP RF AR TOT CALL), then the one field the
// report leaves out.
constexpr ltr_field ltr_fields[] = {
    {field_id::trunk_ltr_id, &ltr_type::ltr_id},
    {field_id::trunk_pri_rx_id, &ltr_type::pri_rx_id},
    {field_id::trunk_home_chan, &ltr_type::home_chan},
    {field_id::trunk_sys_num, &ltr_type::sys_num},
    {field_id::trunk_blk_dec_low_id, &ltr_type::blk_dec_low_id},
    {field_id::trunk_blk_dec_hi_id, &ltr_type::blk_dec_hi_id},
    {field_id::trunk_id_transp_enb, &ltr_type::id_transp_enb},
    {field_id::trunk_interconnect, &ltr_type::interconnect},
    {field_id::trunk_scanner, &ltr_type::scanner},
    {field_id::trunk_scan_group, &ltr_type::scan_group},
    {field_id::trunk_rf_pwr, &ltr_type::rf_pwr},
    {field_id::trunk_area, &ltr_type::area},
    {field_id::trunk_time_out_timer, &ltr_type::time_out_timer},
    {field_id::trunk_call_led, &ltr_type::call_led},
    {field_id::trunk_ext_option, &ltr_type::ext_option},
};

void compare_channels(difference_list& out, const personality& a, const personality& b) {
    for (int ch = 1; ch <= num_channels; ++ch) {
        const std::string channel = text_format("channel %d", ch);
        const char mode = a.mode_array[ch];
        if (mode != b.mode_array[ch]) {
            add(out, channel, channel_kind(mode), channel_kind(b.mode_array[ch]));
        } else if (mode == 'C') {
            compare_conventional(out, channel, a.chan[ch].convent, b.chan[ch].convent);
        } else if (mode == 'T') {
            for (const ltr_field& f : ltr_fields)
                compare_int(out, {channel, f.id}, a.chan[ch].ltr.*f.field, b.chan[ch].ltr.*f.field);
        }
    }
}

// ---- Systems ----

// The system form's label of frequency k (0..47): 1T, 1R, 2T ... 24R.
std::string repeater_label(int k) {
    return text_format("%d%c", k / 2 + 1, k % 2 == 0 ? 'T' : 'R');
}

void compare_systems(difference_list& out, const personality& a, const personality& b) {
    for (int s = 1; s <= num_systems; ++s) {
        const sys_freq& x = a.sys_freq_table[s];
        const sys_freq& y = b.sys_freq_table[s];
        const std::string system = text_format("system %d", s);
        const bool used_a = x.sys_used != 0, used_b = y.sys_used != 0;
        if (used_a != used_b) {
            add(out, system, used_a ? "in use" : "not in use", used_b ? "in use" : "not in use");
            continue;
        }
        if (!used_a) continue;
        for (int k = 0; k < 2 * num_repeaters; ++k)
            compare_float(out, {system, repeater_label(k)}, sys_freq_at(x, k), sys_freq_at(y, k));
    }
}

}  // namespace

std::vector<personality_difference> personality_differences(const personality& a,
                                                            const personality& b) {
    difference_list out;
    compare_settings(out, a, b);
    compare_channels(out, a, b);
    compare_systems(out, a, b);
    return out;
}

// ---- What a byte of the image means ----

namespace {

using namespace eeprom_layout;

struct header_meaning {
    header_source source;
    const char* meaning;
};

constexpr header_meaning header_meanings[] = {
    {header_source::fixed, "header, fixed byte"},
    {header_source::reference, "reference divider"},
    {header_source::channel_count, "number of channels"},
    {header_source::table_start_low, "repeater table start"},
    {header_source::table_start_high, "repeater table start"},
};

std::string header_byte_meaning(int address) {
    for (const header_byte& h : header_layout) {
        if (h.address != address) continue;
        if (h.field != field_id::none) return field_name(h.field);
        for (const header_meaning& m : header_meanings)
            if (m.source == h.source) return m.meaning;
    }
    return "header, unused";
}

// The names of the fields a byte holds, as the layout gives them.
std::string field_names(const std::vector<field_id>& ids) {
    if (ids.empty()) return "unused";
    std::string names;
    for (field_id id : ids) names += (names.empty() ? "" : ", ") + std::string(field_name(id));
    return names;
}

// Records the image holds whole within its 2048 bytes.
int whole_records(const unsigned char* image) {
    int n = image[channel_count_address];
    while (n > 0 && record_address(n) + record_size > e2_size) --n;
    return n;
}

}  // namespace

image_byte_fields image_address_fields(const unsigned char* image, int address) {
    image_byte_fields held;
    if (address < 0 || address >= e2_size) return held;
    if (address < header_size) {
        for (const header_byte& h : header_layout)
            if (h.address == address && h.field != field_id::none) held.fields.push_back(h.field);
        return held;
    }
    const int records = whole_records(image);
    if (address < record_address(records + 1)) {
        const int ch = (address - header_size) / record_size + 1;
        const int offset = (address - header_size) % record_size;
        held.place = text_format("channel %d", ch);
        held.fields = record_fields_at(is_trunked_record(image + record_address(ch)), offset);
    }
    return held;
}

std::string image_address_meaning(const unsigned char* image, int address) {
    if (address < 0 || address >= e2_size) return "outside the image";
    if (address < header_size) return header_byte_meaning(address);
    const int records = whole_records(image);
    if (address < record_address(records + 1)) {
        const image_byte_fields held = image_address_fields(image, address);
        return held.place + " " + field_names(held.fields);
    }
    const long start = table_start_of(image);
    const long end = start + static_cast<long>(system_size) * largest_named_system(image, records);
    if (address >= start && address < end) {
        const long into = address - start;
        const int s = static_cast<int>(into / system_size) + 1;
        const int k = static_cast<int>(into % system_size) / word_size;
        return text_format("system %d ", s) + repeater_label(k);
    }
    return "unused";
}
