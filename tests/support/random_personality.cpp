/*
 * Empties the personality, then draws the general settings, the number of channels, a number of
 * systems that depends on it, the channels themselves and last the systems' frequencies. Each draw
 * advances the one generator handed down by reference, so the order of the calls is part of the
 * result: a draw added, removed or moved changes what the same seed gives from there on. The
 * standard distributions are also free to differ between libraries, so a seed need not give the
 * same personality on another platform.
 */
#include "support/random_personality.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "encoding/personality.h"
#include "encoding/tone_encoding.h"

namespace {

// Both ends are included, and low must not be above high.
int pick(std::mt19937& rng, int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(rng);
}

// Mostly grid frequencies a technician would type, sometimes anything in
// the band, and now and then none.
float frequency(std::mt19937& rng) {
    switch (pick(rng, 0, 9)) {
        case 0:
            return 0.0f;
        case 1:
        case 2:
            return std::uniform_real_distribution<float>(350.0f, 550.0f)(rng);
        default:
            // Steps of 0.0125 from 406.0, so 0 gives 406.0 and 8000 gives 506.0.
            return 406.0f + 0.0125f * static_cast<float>(pick(rng, 0, 8000));
    }
}

// A DPL code as the forms keep it: its octal digits read as decimal.
float dpl_value(std::mt19937& rng) {
    char digits[8];
    // A code stored as 19 prints as "23" in octal and so becomes 23.0, not 19.0.
    std::snprintf(digits, sizeof digits, "%o", ok_dpl_codes[pick(rng, 0, num_dpl_codes - 1)]);
    return static_cast<float>(std::atoi(digits));
}

float tone(std::mt19937& rng, int type) {
    if (type == 1) return std::uniform_real_distribution<float>(67.0f, 250.3f)(rng);
    if (type == 2) return dpl_value(rng);
    return 0.0f;
}

conv_type conventional(std::mt19937& rng) {
    conv_type c{};
    c.rx_freq = frequency(rng);
    c.tx_freq = frequency(rng);
    c.sel_call_enc = pick(rng, 0, 2);
    // tone() goes by the type, so the type has to be drawn first; type 0 gets a tone of 0.
    c.ch_enc = tone(rng, c.sel_call_enc);
    c.sel_call_dec = pick(rng, 0, 2);
    c.ch_dec = tone(rng, c.sel_call_dec);
    c.busy_lockout = pick(rng, 0, 1);
    c.scan_list_enb = pick(rng, 0, 1);
    c.scan_group_num = pick(rng, 0, 7);
    c.tot_status = pick(rng, 0, 1);
    c.rf_pwr = pick(rng, 0, 1);
    c.call_light = pick(rng, 0, 1);
    return c;
}

ltr_type trunked(std::mt19937& rng, int systems) {
    ltr_type t{};
    t.ltr_id = pick(rng, 0, 249);
    t.pri_rx_id = pick(rng, 0, 249);
    t.home_chan = pick(rng, 0, 99);
    t.sys_num = pick(rng, 0, systems);
    t.id_transp_enb = pick(rng, 0, 1);
    t.blk_dec_low_id = pick(rng, 0, 249);
    t.blk_dec_hi_id = pick(rng, 0, 249);
    t.interconnect = pick(rng, 0, 1);
    t.call_led = pick(rng, 0, 1);
    t.scanner = pick(rng, 0, 1);
    t.scan_group = pick(rng, 0, 7);
    t.time_out_timer = pick(rng, 0, 1);
    t.rf_pwr = pick(rng, 0, 1);
    t.area = pick(rng, 0, 1);
    return t;
}

}  // namespace

void random_personality(std::mt19937& rng, personality& p) {
    personality_clear(p);
    p.time_out_time = 10 * pick(rng, 0, 6);
    p.scan_dwell_time = 0.131f * static_cast<float>(pick(rng, 0, 76));
    p.en_chan_mon = pick(rng, 0, 1);
    p.pll_lock_time = pick(rng, 0, 255);
    p.ltr_scan_time = pick(rng, 0, 255);
    p.ltr_handshake = pick(rng, 0, 255);

    // With 100 channels (124 - 100) / 9 leaves room for 2 systems. Without channels there are
    // none, as no channel could name them.
    const int num_ch = pick(rng, 0, num_channels);
    // The table must fit: channels + 9 x systems <= 124.
    const int systems = num_ch == 0 ? 0 : pick(rng, 0, std::min(num_systems, (124 - num_ch) / 9));
    // Channels count from 1, so 0 can mean that none is trunked.
    int last_trunked = 0;
    for (int ch = 1; ch <= num_ch; ++ch) {
        if (systems > 0 && pick(rng, 0, 2) == 0) {
            p.mode_array[ch] = 'T';
            p.chan[ch].ltr = trunked(rng, systems);
            last_trunked = ch;
        } else {
            p.mode_array[ch] = 'C';
            p.chan[ch].convent = conventional(rng);
        }
    }
    // The reader decodes the systems up to the largest one named.
    if (last_trunked != 0) p.chan[last_trunked].ltr.sys_num = systems;
    for (int s = 1; s <= systems; ++s) {
        p.sys_freq_table[s].sys_used = 1;
        for (int k = 0; k < 2 * num_repeaters; ++k)
            sys_freq_at(p.sys_freq_table[s], k) = frequency(rng);
    }
}
