#include "files/personality_diff.h"

#include <cmath>

#include "encoding/eeprom_layout.h"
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

void add(difference_list& out, std::string subject, std::string before, std::string after) {
    out.push_back({std::move(subject), std::move(before), std::move(after)});
}

// A whole-number field: its text in the report's terms, or the plain number
// when those terms would show two different values alike.
void compare_int(difference_list& out, const std::string& subject, int a, int b,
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

void compare_float(difference_list& out, const std::string& subject, float a, float b,
                   std::string (*text)(float) = frequency_text) {
    if (same_float(a, b)) return;
    std::string x = text(a), y = text(b);
    if (x == y) exact_texts(a, b, x, y);
    add(out, subject, x, y);
}

// ---- Radio-wide settings, in the report's order and units ----

void compare_settings(difference_list& out, const personality& a, const personality& b) {
    compare_int(out, "Time out timer", a.time_out_time, b.time_out_time);
    // The report drops the fraction of the dwell time; where that hides a
    // difference the exact values show it.
    compare_float(out, "Scanner dwell time", a.scan_dwell_time, b.scan_dwell_time,
                  [](float s) { return number_text(static_cast<int>(s)); });
    compare_int(out, "Channel monitoring", a.en_chan_mon, b.en_chan_mon,
                [](int v) { return std::string(v == 1 ? "enabled" : "disabled"); });
    compare_int(out, "PLL lock time", a.pll_lock_time, b.pll_lock_time,
                [](int v) { return number_text(v * pll_lock_step_ms); });
    compare_int(out, "LTR handshake window", a.ltr_handshake, b.ltr_handshake,
                [](int v) { return number_text(v * ltr_handshake_step_ms); });
    compare_int(out, "LTR scan time", a.ltr_scan_time, b.ltr_scan_time,
                [](int v) { return number_text(v * ltr_scan_step_ms); });
    compare_int(out, "LTR data", a.ltr_inv, b.ltr_inv,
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
void compare_tone(difference_list& out, const std::string& channel, const char* method_label,
                  const char* value_label, int method_a, float value_a, int method_b,
                  float value_b) {
    compare_int(out, channel + method_label, method_a, method_b, tone_method);
    if (method_a == eeprom_layout::tone_none && method_b == eeprom_layout::tone_none) return;
    std::string x = tone_value(method_a, value_a), y = tone_value(method_b, value_b);
    if (x == y) {
        if (same_float(value_a, value_b)) return;
        exact_texts(value_a, value_b, x, y);
    }
    add(out, channel + value_label, x, y);
}

struct conv_flag {
    const char* label;
    int conv_type::*field;
};

// The conventional form's labels, in the report's column order after the
// tones (BCL SCN GRP EXT RF TOT CALL).
constexpr conv_flag conv_flags[] = {
    {"Busy channel lock-out", &conv_type::busy_lockout},
    {"Include in scan list?", &conv_type::scan_list_enb},
    {"Scan group number", &conv_type::scan_group_num},
    {"External option 'A'", &conv_type::ext_opt_a},
    {"RF power", &conv_type::rf_pwr},
    {"Time out timer ON/OFF", &conv_type::tot_status},
    {"Call light", &conv_type::call_light},
};

void compare_conventional(difference_list& out, const std::string& channel, const conv_type& a,
                          const conv_type& b) {
    compare_float(out, channel + "Receive Frequency", a.rx_freq, b.rx_freq);
    compare_float(out, channel + "Transmit Frequency", a.tx_freq, b.tx_freq);
    compare_tone(out, channel, "Sub audible decoding", "Decoder code or freq.", a.sel_call_dec,
                 a.ch_dec, b.sel_call_dec, b.ch_dec);
    compare_tone(out, channel, "Sub audible encoding", "Encoder code or freq.", a.sel_call_enc,
                 a.ch_enc, b.sel_call_enc, b.ch_enc);
    for (const conv_flag& f : conv_flags)
        compare_int(out, channel + f.label, a.*f.field, b.*f.field);
}

struct ltr_field {
    const char* label;
    int ltr_type::*field;
};

// The trunked form's labels, in the report's column order (ID PRI HOME SYS
// BLK DEC TSP INT SCN GRP RF AR TOT CALL), then the one field the report
// leaves out.
constexpr ltr_field ltr_fields[] = {
    {"LTR ID code", &ltr_type::ltr_id},
    {"Priority RX ID", &ltr_type::pri_rx_id},
    {"Home repeater number", &ltr_type::home_chan},
    {"System number", &ltr_type::sys_num},
    {"Block decode, low ID", &ltr_type::blk_dec_low_id},
    {"Block decode, high ID", &ltr_type::blk_dec_hi_id},
    {"ID transpond enable", &ltr_type::id_transp_enb},
    {"Interconnect", &ltr_type::interconnect},
    {"Scanner IN/OUT", &ltr_type::scanner},
    {"Scan Group", &ltr_type::scan_group},
    {"RF Power", &ltr_type::rf_pwr},
    {"Area Bit", &ltr_type::area},
    {"Time out timer ON/OFF", &ltr_type::time_out_timer},
    {"Call LED", &ltr_type::call_led},
    {"External Options ON/OFF", &ltr_type::ext_option},
};

void compare_channels(difference_list& out, const personality& a, const personality& b) {
    for (int ch = 1; ch <= num_channels; ++ch) {
        const std::string channel = text_format("channel %d", ch);
        const char mode = a.mode_array[ch];
        if (mode != b.mode_array[ch]) {
            add(out, channel, channel_kind(mode), channel_kind(b.mode_array[ch]));
        } else if (mode == 'C') {
            compare_conventional(out, channel + " ", a.chan[ch].convent, b.chan[ch].convent);
        } else if (mode == 'T') {
            for (const ltr_field& f : ltr_fields)
                compare_int(out, channel + " " + f.label, a.chan[ch].ltr.*f.field,
                            b.chan[ch].ltr.*f.field);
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
            compare_float(out, system + " " + repeater_label(k), sys_freq_at(x, k),
                          sys_freq_at(y, k));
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

// The settings' bytes by the member each holds, in the report's names.
struct setting_meaning {
    int personality::*setting;
    float personality::*seconds;
    const char* meaning;
};

const setting_meaning setting_meanings[] = {
    {&personality::time_out_time, nullptr, "Time out timer"},
    {&personality::en_chan_mon, nullptr, "Channel monitoring"},
    {nullptr, &personality::scan_dwell_time, "Scanner dwell time"},
    {&personality::ltr_handshake, nullptr, "LTR handshake window"},
    {&personality::ltr_scan_time, nullptr, "LTR scan time"},
    {&personality::pll_lock_time, nullptr, "PLL lock time"},
};

std::string header_byte_meaning(int address) {
    for (const header_byte& h : header_layout) {
        if (h.address != address) continue;
        for (const setting_meaning& m : setting_meanings)
            if ((h.setting != nullptr && m.setting == h.setting) ||
                (h.seconds != nullptr && m.seconds == h.seconds))
                return m.meaning;
        for (const header_meaning& m : header_meanings)
            if (m.source == h.source) return m.meaning;
    }
    return "header, unused";
}

// What each byte of a record holds, by the forms' labels.
constexpr const char* conv_record_meanings[record_size] = {
    "Include in scan list?, Busy channel lock-out, Sub audible encoding, Sub audible decoding",
    "Encoder code or freq.",
    "Encoder code or freq.",
    "Encoder code or freq.",
    "Decoder code or freq.",
    "Decoder code or freq.",
    "Decoder code or freq.",
    "Call light, RF power, Time out timer ON/OFF, Scan group number",
    "Transmit Frequency",
    "Transmit Frequency",
    "Transmit Frequency",
    "Receive Frequency",
    "Receive Frequency",
    "Receive Frequency",
    "unused",
    "unused",
};

constexpr const char* ltr_record_meanings[record_size] = {
    "Scanner IN/OUT, Interconnect",
    "LTR ID code",
    "Home repeater number, Area Bit",
    "Priority RX ID",
    "Block decode, low ID",
    "Block decode, high ID",
    "System number",
    "Call LED, RF Power, Time out timer ON/OFF, ID transpond enable, Scan Group",
    "unused",
    "unused",
    "unused",
    "unused",
    "unused",
    "unused",
    "unused",
    "unused",
};

// Records the image holds whole within its 2048 bytes.
int whole_records(const unsigned char* image) {
    int n = image[channel_count_address];
    while (n > 0 && record_address(n) + record_size > e2_size) --n;
    return n;
}

}  // namespace

std::string image_address_meaning(const unsigned char* image, int address) {
    if (address < 0 || address >= e2_size) return "outside the image";
    if (address < header_size) return header_byte_meaning(address);
    const int records = whole_records(image);
    if (address < record_address(records + 1)) {
        const int ch = (address - header_size) / record_size + 1;
        const int offset = (address - header_size) % record_size;
        const unsigned char* record = image + record_address(ch);
        const char* meaning =
            is_trunked_record(record) ? ltr_record_meanings[offset] : conv_record_meanings[offset];
        return text_format("channel %d ", ch) + meaning;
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
