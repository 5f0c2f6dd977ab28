// Decodes an EEPROM image into the personality. An image from a radio on
// another reference frequency, an erased radio, or a file that is no image
// of this radio is refused before anything is changed, so the personality
// being edited is never lost to a wrong file. After a decode the
// personality is exactly what the image holds: channels after the image's
// last one are unprogrammed and systems after the last one named are empty.
#include <cstring>

#include "encoding/eeprom_image.h"
#include "encoding/eeprom_layout.h"
#include "encoding/personality.h"
#include "encoding/synth_frequency.h"
#include "encoding/tone_encoding.h"
#include "ui/keys.h"
#include "ui/text_functions.h"

namespace {

using namespace eeprom_layout;

constexpr const char* reference_message = "Reference frequency in software does not match input!!!";
constexpr const char* too_many_channels_message =
    "This image holds more than 50 channels; nothing was changed";
constexpr const char* system_number_message =
    "This image names a trunked system above 99; nothing was changed";

}  // namespace

// The personality holds 50 channels and 99 systems; an image outside that
// is refused whole.
const char* image_refusal(const unsigned char* e2_map) {
    for (const header_byte& h : header_layout)
        if (h.source == header_source::reference && e2_map[h.address] != h.value)
            return reference_message;
    const int num_ch = e2_map[channel_count_address];
    if (num_ch > num_channels) return too_many_channels_message;
    for (int ch = 1; ch <= num_ch; ++ch) {
        const unsigned char* record = e2_map + record_address(ch);
        if (is_trunked_record(record) && record[sys_num_offset] > num_systems)
            return system_number_message;
    }
    return nullptr;
}

namespace {

void get_header(const unsigned char* e2_map) {
    for (const header_byte& h : header_layout) {
        const unsigned char b = e2_map[h.address];
        switch (h.source) {
            case header_source::time_out:
                time_out_time = b * time_out_unit_s;
                break;
            case header_source::channel_monitor:
                en_chan_mon = (b & channel_monitor_bit) != 0 ? 1 : 0;
                break;
            case header_source::dwell:
                scan_dwell_time = static_cast<float>(b * dwell_step_s);
                break;
            case header_source::ltr_handshake:
                ltr_handshake = b;
                break;
            case header_source::ltr_scan_time:
                ltr_scan_time = b;
                break;
            case header_source::pll_lock_time:
                pll_lock_time = b;
                break;
            case header_source::fixed:
            case header_source::reference:
            case header_source::channel_count:
            case header_source::table_start_low:
            case header_source::table_start_high:
                break;
        }
    }
}

// The word at an address of the image; a word that would lie past the end
// reads as no frequency, as an erased one does.
void get_frequency(unsigned char* e2_map, long address, word_rule rule, float* value) {
    if (address + word_size > e2_size) {
        *value = 0.0f;
        return;
    }
    unsigned char* word = e2_map + address;
    if (rule == word_rule::tx_synth)
        tx_freq_compute(value, word);
    else
        rx_freq_compute(value, word);
}

// A tone word by its type; a type the radio does not know leaves the value.
void get_tone(unsigned char* word, int tone_type, float* value) {
    if (tone_type == tone_none)
        *value = 0.0f;
    else if (tone_type == tone_ctcss)
        pl_tone_compute(value, word);
    else if (tone_type == tone_dpl)
        dpl_tone_compute(value, word);
}

void get_conventional(unsigned char* record, conv_type& c) {
    for (const auto& f : conv_bits) get_bits(record, f, c);
    for (const conv_word& w : conv_words) {
        float* value = &(c.*w.value);
        if (w.rule == word_rule::tone_by_type)
            get_tone(record + w.offset, c.*w.tone_type, value);
        else if (w.rule == word_rule::tx_synth)
            tx_freq_compute(value, record + w.offset);
        else
            rx_freq_compute(value, record + w.offset);
    }
}

void get_trunked(const unsigned char* record, ltr_type& t) {
    for (const auto& f : ltr_bits) get_bits(record, f, t);
}

void get_system(unsigned char* e2_map, long system_address, sys_freq& s) {
    s.sys_used = 1;
    for (int k = 0; k < 2 * num_repeaters; ++k)
        get_frequency(e2_map, system_address + frequency_offset(k), frequency_rule(k),
                      &sys_freq_at(s, k));
}

}  // namespace

int image_read(unsigned char* e2_map) {
    if (const char* why = image_refusal(e2_map)) {
        help(why);
        error_beep();
        read_char();
        return 1;
    }
    image_decode(e2_map);
    return 0;
}

void image_decode(unsigned char* e2_map) {
    get_header(e2_map);

    const int num_ch = e2_map[channel_count_address];
    int largest_system_number = 0;
    for (int ch = 1; ch <= num_ch; ++ch) {
        unsigned char* record = e2_map + record_address(ch);
        if (is_trunked_record(record)) {
            // A record starts clean: what the image has no bits for (the
            // external options, a tone of a type the radio does not know)
            // must not survive from the channel that stood here before.
            mode_array[ch] = 'T';
            chan[ch].ltr = ltr_type{};
            get_trunked(record, chan[ch].ltr);
            if (chan[ch].ltr.sys_num > largest_system_number)
                largest_system_number = chan[ch].ltr.sys_num;
        } else {
            mode_array[ch] = 'C';
            chan[ch].convent = conv_type{};
            get_conventional(record, chan[ch].convent);
        }
    }
    for (int ch = num_ch + 1; ch <= num_channels; ++ch) mode_array[ch] = 'U';

    const long repeater_table_start =
        e2_map[table_start_address] | (e2_map[table_start_address + 1] << 8);
    for (int s = 1; s <= largest_system_number; ++s)
        get_system(e2_map, repeater_table_start + system_offset(s), sys_freq_table[s]);
    for (int s = largest_system_number + 1; s <= num_systems; ++s) sys_data_clr(&sys_freq_table[s]);
}
