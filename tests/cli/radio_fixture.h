// The fleet template of the radio command tests: channel 1 conventional
// (450.0125 MHz receive, 450.0250 MHz transmit), channels 2, 3 and 5
// trunked on system 1 with LTR ID 7, channel 4 conventional, system 1
// with three repeaters. 272 bytes of it are sent.
#pragma once

#include <gtest/gtest.h>

#include "encoding/eeprom_image.h"
#include "encoding/personality.h"

struct fleet_template {
    unsigned char image[e2_size];
    fleet_template() {
        personality_clear();
        for (int ch = 1; ch <= 5; ++ch) {
            if (ch == 1 || ch == 4) {
                mode_array[ch] = 'C';
                chan[ch].convent = conv_type{};
                chan[ch].convent.rx_freq = ch == 1 ? 450.0125f : 451.5f;
                chan[ch].convent.tx_freq = ch == 1 ? 450.0250f : 456.5f;
            } else {
                mode_array[ch] = 'T';
                chan[ch].ltr = ltr_type{};
                chan[ch].ltr.sys_num = 1;
                chan[ch].ltr.ltr_id = 7;
                chan[ch].ltr.home_chan = ch;
            }
        }
        sys_freq_table[1].sys_used = 1;
        for (int k = 1; k <= 3; ++k) {
            sys_tx(sys_freq_table[1], k) = 460.0f + 0.025f * k;
            sys_rx(sys_freq_table[1], k) = 465.0f + 0.025f * k;
        }
        if (image_build(image) != 0) ADD_FAILURE() << "the template does not build";
        personality_clear();
    }
};
