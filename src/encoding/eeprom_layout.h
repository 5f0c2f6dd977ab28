// Where everything lives in the radio's 2048-byte EEPROM. The writer and
// the reader both work from these tables, so a byte can only ever mean one
// thing.
#pragma once

#include <cstddef>
#include <vector>

#include "encoding/field_id.h"
#include "encoding/personality.h"

namespace eeprom_layout {

constexpr int header_size = 48;
constexpr int record_size = 16;  // one channel
constexpr int word_size = 3;     // synthesizer and tone words
constexpr int repeater_size = 2 * word_size;
constexpr int system_size = num_repeaters * repeater_size;  // 144
// The repeater table must end below this address, so the last 16 bytes of
// the memory never hold repeaters.
constexpr int table_bound = 2047;
constexpr unsigned char erased = 0xFF;

// Channel ch (1..50) starts here.
constexpr int record_address(int ch) {
    return header_size + record_size * (ch - 1);
}
// The repeater table starts right after the last channel record.
constexpr int table_start_for(int num_ch) {
    return record_address(num_ch + 1);
}

// ---- Header, addresses 0..28; 29..47 stay erased ----

constexpr field_id no_field = field_id::none;

enum class header_source {
    fixed,             // the constant byte
    reference,         // a constant the reader insists on: the reference dividers
    setting,           // a radio-wide setting: see the member and its scale
    channel_count,     // the programmed channel run
    table_start_low,   // repeater table start, low byte first; erased unless
    table_start_high,  // a channel is trunked, written with the table
};

// One header byte: where it comes from and, for the radio-wide settings,
// the field, the member it holds and its scale. The writer and the reader
// both run over this one table.
struct header_byte {
    int address;
    header_source source;
    field_id field = field_id::none;  // a setting's
    unsigned char value = 0x00;       // the constant, or the constant bits around a flag
    // A count: the byte holds the low 8 bits of the setting / unit.
    int personality::*setting = nullptr;
    int unit = 1;
    // A flag: with flag_bit, the constant byte with that bit set when
    // *setting is not 0.
    unsigned char flag_bit = 0;
    // Seconds: the nearest count of step_s steps of the seconds.
    float personality::*seconds = nullptr;
    double step_s = 0.0;
};

inline constexpr header_byte header_layout[] = {
    {0, header_source::fixed, no_field, 0xC5},
    {1, header_source::fixed, no_field, 0x01},
    {2, header_source::setting, field_id::radio_time_out_time, 0x00, &personality::time_out_time,
     time_out_unit_s},
    {3, header_source::fixed, no_field, 0xB1},
    {4, header_source::channel_count},
    {5, header_source::setting, field_id::radio_en_chan_mon, 0x80, &personality::en_chan_mon, 1,
     0x40},
    {6, header_source::fixed, no_field, 0x01},
    {7, header_source::setting, field_id::radio_scan_dwell_time, 0x00, nullptr, 1, 0,
     &personality::scan_dwell_time, dwell_step_s},
    {8, header_source::fixed, no_field, 0x01},
    {9, header_source::fixed, no_field, 0xFF},
    {10, header_source::table_start_low, no_field, 0xFF},
    {11, header_source::table_start_high, no_field, 0xFF},
    {12, header_source::reference, no_field, 0x08},  // 12.5 kHz step: 1024 x 2 + 1, high byte first
    {13, header_source::reference, no_field, 0x01},
    {14, header_source::reference, no_field, 0x0A},  // 10 kHz step: 1280 x 2 + 1, high byte first
    {15, header_source::reference, no_field, 0x01},
    {16, header_source::fixed, no_field, 0x12},
    {17, header_source::fixed, no_field, 0x00},
    {18, header_source::fixed, no_field, 0x56},
    {19, header_source::setting, field_id::radio_ltr_handshake, 0x00,
     &personality::ltr_handshake},  // steps of 8 ms
    {20, header_source::fixed, no_field, 0x00},
    {21, header_source::setting, field_id::radio_ltr_scan_time, 0x00,
     &personality::ltr_scan_time},  // steps of 131 ms
    {22, header_source::setting, field_id::radio_pll_lock_time, 0x00,
     &personality::pll_lock_time},  // steps of 8 ms
    {23, header_source::fixed, no_field, 0x0A},
    {24, header_source::fixed, no_field, 0x00},
    {25, header_source::fixed, no_field, 0x00},
    {26, header_source::fixed, no_field, 0x00},
    {27, header_source::fixed, no_field, 0xFF},
    {28, header_source::fixed, no_field, 0x08},
};

constexpr int channel_count_address = 4;
constexpr int table_start_address = 10;  // low byte; the high byte follows

// ---- Bit fields of the channel records ----

enum class bit_rule {
    flag,            // set when the field is non-zero; reads back as 0 or 1
    flag_when_zero,  // set when the field is 0 (low power); reads back inverted
    number,          // the field's low `width` bits
};

template <class Rec>
struct bit_field {
    int offset;  // byte within the record
    int shift;   // lowest bit
    int width;   // bits
    bit_rule rule;
    int Rec::*field;
    field_id id;
};

constexpr unsigned field_mask(int width) {
    return (1u << width) - 1u;
}

template <class Rec>
void put_bits(unsigned char* record, const bit_field<Rec>& f, const Rec& r) {
    const int v = r.*f.field;
    unsigned bits = 0;
    switch (f.rule) {
        case bit_rule::flag:
            bits = v != 0 ? 1u : 0u;
            break;
        case bit_rule::flag_when_zero:
            bits = v == 0 ? 1u : 0u;
            break;
        case bit_rule::number:
            bits = static_cast<unsigned>(v) & field_mask(f.width);
            break;
    }
    const unsigned mask = field_mask(f.width) << f.shift;
    record[f.offset] = static_cast<unsigned char>((record[f.offset] & ~mask) | (bits << f.shift));
}

template <class Rec>
void get_bits(const unsigned char* record, const bit_field<Rec>& f, Rec& r) {
    const int bits = static_cast<int>((record[f.offset] >> f.shift) & field_mask(f.width));
    r.*f.field = f.rule == bit_rule::flag_when_zero ? (bits == 0 ? 1 : 0) : bits;
}

// ---- 3-byte words ----

enum class word_rule {
    tx_synth,      // transmit synthesizer word
    rx_synth,      // receive (local oscillator) synthesizer word
    tone_by_type,  // CTCSS or DPL word as the tone type says; erased for no tone
};

struct conv_word {
    int offset;
    word_rule rule;
    float conv_type::*value;
    int conv_type::*tone_type;  // only for tone words
    field_id id;
};

constexpr int tone_none = 0;
constexpr int tone_ctcss = 1;
constexpr int tone_dpl = 2;

// ---- Conventional record ----
//  0    scan list | busy lock-out | encode type (3 bits) | decode type (3 bits)
//  1-3  encode tone word     4-6  decode tone word
//  7    call light | low power | time-out | 0 0 | scan group (3 bits)
//  8-10 transmit word        11-13 receive word       14-15 00 00

inline constexpr unsigned char conv_template[record_size] = {
    0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00,
};

inline constexpr bit_field<conv_type> conv_bits[] = {
    {0, 7, 1, bit_rule::flag, &conv_type::scan_list_enb, field_id::conv_scan_list_enb},
    {0, 6, 1, bit_rule::flag, &conv_type::busy_lockout, field_id::conv_busy_lockout},
    {0, 3, 3, bit_rule::number, &conv_type::sel_call_enc, field_id::conv_sel_call_enc},
    {0, 0, 3, bit_rule::number, &conv_type::sel_call_dec, field_id::conv_sel_call_dec},
    {7, 7, 1, bit_rule::flag, &conv_type::call_light, field_id::conv_call_light},
    {7, 6, 1, bit_rule::flag_when_zero, &conv_type::rf_pwr, field_id::conv_rf_pwr},
    {7, 5, 1, bit_rule::flag, &conv_type::tot_status, field_id::conv_tot_status},
    {7, 0, 3, bit_rule::number, &conv_type::scan_group_num, field_id::conv_scan_group_num},
};

inline constexpr conv_word conv_words[] = {
    {1, word_rule::tone_by_type, &conv_type::ch_enc, &conv_type::sel_call_enc,
     field_id::conv_ch_enc},
    {4, word_rule::tone_by_type, &conv_type::ch_dec, &conv_type::sel_call_dec,
     field_id::conv_ch_dec},
    {8, word_rule::tx_synth, &conv_type::tx_freq, nullptr, field_id::conv_tx_freq},
    {11, word_rule::rx_synth, &conv_type::rx_freq, nullptr, field_id::conv_rx_freq},
};

// ---- Trunked record ----
//  0    scanner | interconnect | 0 1 1 0 1 1
//  1    LTR ID    2 area | home repeater (7 bits)    3 priority RX ID
//  4    block decode low ID   5 block decode high ID   6 system number
//  7    call LED | low power | time-out | ID transpond | 0 | scan group (3 bits)
//  8-15 erased

// Bits 5-3 of byte 0 equal to 011 mark a trunked record; a conventional one
// keeps its tone types (0..2) there.
constexpr unsigned char trunked_mark_mask = 0x38;
constexpr unsigned char trunked_mark = 0x18;

inline constexpr unsigned char ltr_template[record_size] = {
    0x1B, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
};

inline constexpr bit_field<ltr_type> ltr_bits[] = {
    {0, 7, 1, bit_rule::flag, &ltr_type::scanner, field_id::trunk_scanner},
    {0, 6, 1, bit_rule::flag, &ltr_type::interconnect, field_id::trunk_interconnect},
    {1, 0, 8, bit_rule::number, &ltr_type::ltr_id, field_id::trunk_ltr_id},
    {2, 0, 7, bit_rule::number, &ltr_type::home_chan, field_id::trunk_home_chan},
    {2, 7, 1, bit_rule::number, &ltr_type::area, field_id::trunk_area},
    {3, 0, 8, bit_rule::number, &ltr_type::pri_rx_id, field_id::trunk_pri_rx_id},
    {4, 0, 8, bit_rule::number, &ltr_type::blk_dec_low_id, field_id::trunk_blk_dec_low_id},
    {5, 0, 8, bit_rule::number, &ltr_type::blk_dec_hi_id, field_id::trunk_blk_dec_hi_id},
    {6, 0, 8, bit_rule::number, &ltr_type::sys_num, field_id::trunk_sys_num},
    {7, 7, 1, bit_rule::flag, &ltr_type::call_led, field_id::trunk_call_led},
    {7, 6, 1, bit_rule::flag_when_zero, &ltr_type::rf_pwr, field_id::trunk_rf_pwr},
    {7, 5, 1, bit_rule::flag, &ltr_type::time_out_timer, field_id::trunk_time_out_timer},
    {7, 4, 1, bit_rule::flag, &ltr_type::id_transp_enb, field_id::trunk_id_transp_enb},
    {7, 0, 3, bit_rule::number, &ltr_type::scan_group, field_id::trunk_scan_group},
};

constexpr int sys_num_offset = 6;

// The fields byte offset (0..15) of a record holds, in the tables' order:
// the bit fields of that byte, or the word that covers it; none for a byte
// the record leaves unused.
inline std::vector<field_id> record_fields_at(bool trunked, int offset) {
    std::vector<field_id> ids;
    if (trunked) {
        for (const auto& f : ltr_bits)
            if (f.offset == offset) ids.push_back(f.id);
        return ids;
    }
    for (const auto& f : conv_bits)
        if (f.offset == offset) ids.push_back(f.id);
    for (const conv_word& w : conv_words)
        if (offset >= w.offset && offset < w.offset + word_size) ids.push_back(w.id);
    return ids;
}

inline bool is_trunked_record(const unsigned char* record) {
    return (record[0] & trunked_mark_mask) == trunked_mark;
}

// ---- Repeater table ----
// System s (1..) at table start + 144 x (s - 1); within it frequency k of
// sys_freq_fields (t1, r1, ... r24) at 3 x k, transmit words for the t
// frequencies and receive words for the r frequencies.

constexpr int system_offset(int s) {
    return system_size * (s - 1);
}
constexpr int frequency_offset(int k) {
    return word_size * k;
}
constexpr word_rule frequency_rule(int k) {
    return k % 2 == 0 ? word_rule::tx_synth : word_rule::rx_synth;
}

// ---- The fields by id ----
// Whether the layout keeps field id in member m; true as well for a field
// the image has no place for. The other tables keyed by field_id (the
// forms, the plan columns) check with it that an id means the same member
// everywhere.

// The row of rows whose id is id keeps it in member m (of the row's own
// member member_of), or no row has that id.
template <class Row, std::size_t N, class Member>
constexpr bool row_member_is(const Row (&rows)[N], field_id Row::*id_of, Member Row::*member_of,
                             field_id id, Member m) {
    for (const Row& r : rows)
        if (r.*id_of == id) return r.*member_of == m;
    return true;
}

constexpr bool layout_member_is(field_id id, int conv_type::*m) {
    return row_member_is(conv_bits, &bit_field<conv_type>::id, &bit_field<conv_type>::field, id, m);
}
constexpr bool layout_member_is(field_id id, float conv_type::*m) {
    return row_member_is(conv_words, &conv_word::id, &conv_word::value, id, m);
}
constexpr bool layout_member_is(field_id id, int ltr_type::*m) {
    return row_member_is(ltr_bits, &bit_field<ltr_type>::id, &bit_field<ltr_type>::field, id, m);
}
constexpr bool layout_member_is(field_id id, int personality::*m) {
    return row_member_is(header_layout, &header_byte::field, &header_byte::setting, id, m);
}
constexpr bool layout_member_is(field_id id, float personality::*m) {
    return row_member_is(header_layout, &header_byte::field, &header_byte::seconds, id, m);
}

// ---- What an image's own bytes say of it ----

// True when the reference divider bytes are this radio's: an image of
// another reference frequency, an erased radio or no image at all fails.
inline bool reference_bytes_match(const unsigned char* image) {
    for (const header_byte& h : header_layout)
        if (h.source == header_source::reference && image[h.address] != h.value) return false;
    return true;
}

// Where the repeater table starts, as the header says.
inline long table_start_of(const unsigned char* image) {
    return image[table_start_address] | (image[table_start_address + 1] << 8);
}

// The largest system the trunked records of channels 1..records name (0
// for none): the systems the reader takes from the repeater table. The
// records must lie within the image.
inline int largest_named_system(const unsigned char* image, int records) {
    int largest = 0;
    for (int ch = 1; ch <= records; ++ch) {
        const unsigned char* record = image + record_address(ch);
        if (is_trunked_record(record) && record[sys_num_offset] > largest)
            largest = record[sys_num_offset];
    }
    return largest;
}

}  // namespace eeprom_layout
