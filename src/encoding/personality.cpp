/*
 * Sets a personality to its defaults and measures the unbroken runs of channels and systems from
 * number 1.
 */
#include "encoding/personality.h"

#include <cstring>

personality::personality() {
    // personality_clear skips the channel records and system 0, so a new object needs both zeroed
    // here first.
    std::memset(chan, 0, sizeof chan);
    std::memset(sys_freq_table, 0, sizeof sys_freq_table);
    personality_clear(*this);
}

int sys_data_clr(sys_freq* s) {
    s->sys_used = 0;
    for (int k = 0; k < 2 * num_repeaters; ++k) sys_freq_at(*s, k) = 0.0f;
    return 0;
}

void personality_clear(personality& p) {
    for (int i = 0; i <= num_channels; ++i) p.mode_array[i] = 'U';
    for (int s = 1; s <= num_systems; ++s) sys_data_clr(&p.sys_freq_table[s]);
    p.time_out_time = 60;
    p.scan_dwell_time = 5.0f;  // not rounded to the 0.131 s step until edited
    p.en_chan_mon = 1;
    p.ltr_handshake = 57;  // 456 ms
    p.ltr_scan_time = 5;   // 655 ms
    p.pll_lock_time = 10;  // 80 ms
    p.ltr_inv = 0;
}

int programmed_channel_run(const personality& p) {
    // The bound is tested before n + 1 is read, so index 51 is never touched. With channels 1, 2
    // and 4 programmed the result is 2.
    int n = 0;
    while (n < num_channels && p.mode_array[n + 1] != 'U') ++n;
    return n;
}

int used_system_run(const personality& p) {
    int n = 0;
    while (n < num_systems && p.sys_freq_table[n + 1].sys_used != 0) ++n;
    return n;
}
