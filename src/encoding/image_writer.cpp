// Builds the EEPROM image from the personality. Every byte the build does
// not write stays erased (0xFF); the layout tables say where each value
// goes, and every frequency and CTCSS tone encoded is left in the
// personality at the value the radio really produces.
#include <cmath>
#include <cstring>

#include "encoding/eeprom_image.h"
#include "encoding/eeprom_layout.h"
#include "encoding/personality.h"
#include "encoding/synth_frequency.h"
#include "encoding/tone_encoding.h"

namespace {

using namespace eeprom_layout;

unsigned char low_byte(long long v) {
    return static_cast<unsigned char>(v & 0xFF);
}

// The nearest whole number of steps; the editor keeps the dwell within
// 0..10 s, so only a value no byte can hold needs the guard.
unsigned char steps_byte(float seconds, double step_s) {
    const double steps = std::floor(seconds / step_s + 0.5);
    if (!(steps >= 0.0 && steps <= 255.0)) return steps > 255.0 ? 0xFF : 0x00;
    return static_cast<unsigned char>(steps);
}

unsigned char header_value(const header_byte& h, const personality& p, int num_ch) {
    if (h.setting != nullptr && h.flag_bit != 0)
        return static_cast<unsigned char>(h.value | (p.*h.setting != 0 ? h.flag_bit : 0));
    if (h.setting != nullptr) return low_byte(p.*h.setting / h.unit);
    if (h.seconds != nullptr) return steps_byte(p.*h.seconds, h.step_s);
    if (h.source == header_source::channel_count) return low_byte(num_ch);
    return h.value;  // the constants; the table start is written with the table
}

// Quantizes the value in place and writes its word; a tone type without a
// tone word leaves the word erased.
void put_word(unsigned char* at, word_rule rule, float* value, int tone_type) {
    unsigned char word[word_size];
    switch (rule) {
        case word_rule::tx_synth:
            tx_freq_quan(value, word);
            break;
        case word_rule::rx_synth:
            rx_freq_quan(value, word);
            break;
        case word_rule::tone_by_type:
            if (tone_type == tone_ctcss)
                pl_quan(value, word);
            else if (tone_type == tone_dpl)
                dpl_quan(value, word);
            else
                return;
            break;
    }
    std::memcpy(at, word, word_size);
}

void put_conventional(unsigned char* record, conv_type& c) {
    std::memcpy(record, conv_template, record_size);
    for (const auto& f : conv_bits) put_bits(record, f, c);
    for (const conv_word& w : conv_words)
        put_word(record + w.offset, w.rule, &(c.*w.value),
                 w.tone_type != nullptr ? c.*w.tone_type : tone_none);
}

void put_trunked(unsigned char* record, const ltr_type& t) {
    std::memcpy(record, ltr_template, record_size);
    for (const auto& f : ltr_bits) put_bits(record, f, t);
}

void put_system(unsigned char* at, sys_freq& s) {
    for (int k = 0; k < 2 * num_repeaters; ++k)
        put_word(at + frequency_offset(k), frequency_rule(k), &sys_freq_at(s, k), tone_none);
}

}  // namespace

image_build_result image_build(personality& p, unsigned char* image) {
    std::memset(image, erased, e2_size);

    const int num_ch = programmed_channel_run(p);
    for (const header_byte& h : header_layout) image[h.address] = header_value(h, p, num_ch);

    int trunked_channels = 0;
    for (int ch = 1; ch <= num_ch; ++ch) {
        unsigned char* record = image + record_address(ch);
        if (p.mode_array[ch] == 'C') {
            put_conventional(record, p.chan[ch].convent);
        } else if (p.mode_array[ch] == 'T') {
            ++trunked_channels;
            put_trunked(record, p.chan[ch].ltr);
        }
    }

    if (trunked_channels != 0) {
        const int repeater_table_start = table_start_for(num_ch);
        image[table_start_address] = low_byte(repeater_table_start);
        image[table_start_address + 1] = low_byte(repeater_table_start >> 8);
        const int t_sys = used_system_run(p);
        for (int s = 1; s <= t_sys; ++s) {
            if (repeater_table_start + system_size * s >= table_bound)
                return image_build_result::table_too_large;
            put_system(image + repeater_table_start + system_offset(s), p.sys_freq_table[s]);
        }
    }

    return image_build_result::built;
}
