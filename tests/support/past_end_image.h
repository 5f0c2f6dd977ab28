// A data file the radio cannot take for its repeaters alone: fifty
// channels, channel 1 trunked and the rest conventional, so the repeater
// table starts at byte 848, and channel 1 names system 9, whose repeaters
// would end at byte 2144, past the image's 2048.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "encoding/eeprom_image.h"
#include "encoding/eeprom_layout.h"
#include "encoding/personality.h"

inline std::vector<unsigned char> past_end_image() {
    personality full;
    full.mode_array[1] = 'T';
    full.chan[1].ltr = ltr_type{};
    full.chan[1].ltr.sys_num = 1;
    for (int ch = 2; ch <= num_channels; ++ch) {
        full.mode_array[ch] = 'C';
        full.chan[ch].convent = conv_type{};
        full.chan[ch].convent.rx_freq = full.chan[ch].convent.tx_freq = 450.0f;
    }
    full.sys_freq_table[1].sys_used = 1;
    std::vector<unsigned char> image(e2_size);
    EXPECT_EQ(image_build(full, image.data()), image_build_result::built);
    image[eeprom_layout::record_address(1) + eeprom_layout::sys_num_offset] = 9;
    return image;
}
