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
        personality p;
        for (int ch = 1; ch <= 5; ++ch) {
            if (ch == 1 || ch == 4) {
                p.mode_array[ch] = 'C';
                p.chan[ch].convent = conv_type{};
                p.chan[ch].convent.rx_freq = ch == 1 ? 450.0125f : 451.5f;
                p.chan[ch].convent.tx_freq = ch == 1 ? 450.0250f : 456.5f;
            } else {
                p.mode_array[ch] = 'T';
                p.chan[ch].ltr = ltr_type{};
                p.chan[ch].ltr.sys_num = 1;
                p.chan[ch].ltr.ltr_id = 7;
                p.chan[ch].ltr.home_chan = ch;
            }
        }
        p.sys_freq_table[1].sys_used = 1;
        for (int k = 1; k <= 3; ++k) {
            sys_tx(p.sys_freq_table[1], k) = 460.0f + 0.025f * k;
            sys_rx(p.sys_freq_table[1], k) = 465.0f + 0.025f * k;
        }
        if (image_build(p, image) != image_build_result::built)
            ADD_FAILURE() << "the template does not build";
    }
};

// An image of one conventional channel (450 MHz both ways) and no trunked
// one, so a unit's LTR ID has nowhere to go.
struct conventional_only_image {
    unsigned char image[e2_size];
    conventional_only_image() {
        personality p;
        p.mode_array[1] = 'C';
        p.chan[1].convent = conv_type{};
        p.chan[1].convent.rx_freq = p.chan[1].convent.tx_freq = 450.0f;
        if (image_build(p, image) != image_build_result::built)
            ADD_FAILURE() << "the conventional image does not build";
    }
};
