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

namespace {

using namespace eeprom_layout;

}  // namespace

// The personality holds 50 channels and 99 systems, and the reader takes
// each named system's repeaters from inside the image; an image outside
// that is refused whole.
std::vector<image_problem> image_problems(const unsigned char* image) {
    std::vector<image_problem> problems;
    if (!reference_bytes_match(image)) problems.push_back({image_fault::reference_mismatch});
    const int count = image[channel_count_address];
    if (count > num_channels) problems.push_back({image_fault::too_many_channels, 0, count});
    const int records = count > num_channels ? num_channels : count;
    int largest = 0, named_by = 0;
    for (int ch = 1; ch <= records; ++ch) {
        const unsigned char* record = image + record_address(ch);
        if (!is_trunked_record(record)) continue;
        const int s = record[sys_num_offset];
        if (s > num_systems) {
            problems.push_back({image_fault::system_number, ch, s});
        } else if (s > largest) {
            largest = s;
            named_by = ch;
        }
    }
    if (largest != 0) {
        const long start = table_start_of(image);
        const long end = start + static_cast<long>(system_size) * largest;
        if (end > e2_size)
            problems.push_back({image_fault::repeaters_past_end, named_by, largest, start, end});
    }
    return problems;
}

namespace {

// The radio-wide settings back from their bytes; the constants, the count
// and the table start are the image's own.
void get_header(const unsigned char* image, personality& p) {
    for (const header_byte& h : header_layout) {
        const unsigned char b = image[h.address];
        if (h.setting != nullptr && h.flag_bit != 0)
            p.*h.setting = (b & h.flag_bit) != 0 ? 1 : 0;
        else if (h.setting != nullptr)
            p.*h.setting = b * h.unit;
        else if (h.seconds != nullptr)
            p.*h.seconds = static_cast<float>(b * h.step_s);
    }
}

// Decodes the word at `at` into the value, as put_word in the writer
// encodes it: a tone by its type (no tone reads 0.0; a type the radio does
// not know leaves the value).
void get_word(unsigned char* at, word_rule rule, float* value, int tone_type) {
    switch (rule) {
        case word_rule::tx_synth:
            tx_freq_compute(value, at);
            break;
        case word_rule::rx_synth:
            rx_freq_compute(value, at);
            break;
        case word_rule::tone_by_type:
            if (tone_type == tone_none)
                *value = 0.0f;
            else if (tone_type == tone_ctcss)
                pl_tone_compute(value, at);
            else if (tone_type == tone_dpl)
                dpl_tone_compute(value, at);
            break;
    }
}

void get_conventional(unsigned char* record, conv_type& c) {
    for (const auto& f : conv_bits) get_bits(record, f, c);
    for (const conv_word& w : conv_words)
        get_word(record + w.offset, w.rule, &(c.*w.value),
                 w.tone_type != nullptr ? c.*w.tone_type : tone_none);
}

void get_trunked(const unsigned char* record, ltr_type& t) {
    for (const auto& f : ltr_bits) get_bits(record, f, t);
}

void get_system(unsigned char* image, long system_address, sys_freq& s) {
    s.sys_used = 1;
    for (int k = 0; k < 2 * num_repeaters; ++k) {
        // A word that would lie past the end reads as no frequency, as an
        // erased one does.
        const long address = system_address + frequency_offset(k);
        if (address + word_size > e2_size)
            sys_freq_at(s, k) = 0.0f;
        else
            get_word(image + address, frequency_rule(k), &sys_freq_at(s, k), tone_none);
    }
}

}  // namespace

void image_decode(const unsigned char* image_bytes, personality& p) {
    // The word decoders take the bytes as they are given; decode a copy.
    unsigned char image[e2_size];
    std::memcpy(image, image_bytes, e2_size);
    get_header(image, p);

    const int num_ch = image[channel_count_address];
    int largest_system_number = 0;
    for (int ch = 1; ch <= num_ch; ++ch) {
        unsigned char* record = image + record_address(ch);
        if (is_trunked_record(record)) {
            // A record starts clean: what the image has no bits for (the
            // external options, a tone of a type the radio does not know)
            // must not survive from the channel that stood here before.
            p.mode_array[ch] = 'T';
            p.chan[ch].ltr = ltr_type{};
            get_trunked(record, p.chan[ch].ltr);
            if (p.chan[ch].ltr.sys_num > largest_system_number)
                largest_system_number = p.chan[ch].ltr.sys_num;
        } else {
            p.mode_array[ch] = 'C';
            p.chan[ch].convent = conv_type{};
            get_conventional(record, p.chan[ch].convent);
        }
    }
    for (int ch = num_ch + 1; ch <= num_channels; ++ch) p.mode_array[ch] = 'U';

    const long repeater_table_start = table_start_of(image);
    for (int s = 1; s <= largest_system_number; ++s)
        get_system(image, repeater_table_start + system_offset(s), p.sys_freq_table[s]);
    for (int s = largest_system_number + 1; s <= num_systems; ++s)
        sys_data_clr(&p.sys_freq_table[s]);
}
