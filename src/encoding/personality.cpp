#include "encoding/personality.h"

#include <algorithm>
#include <iterator>

ltr_or_conv chan[num_channels + 1];
char mode_array[num_channels + 1];
sys_freq sys_freq_table[num_systems + 1];

int time_out_time;
float scan_dwell_time;
int en_chan_mon;
int pll_lock_time;
int ltr_scan_time;
int ltr_handshake;
int ltr_inv;

unsigned char e2_map[e2_size];

int sys_data_clr(sys_freq* s) {
    s->sys_used = 0;
    for (int k = 0; k < 2 * num_repeaters; ++k) sys_freq_at(*s, k) = 0.0f;
    return 0;
}

void personality_clear() {
    for (int i = 0; i <= num_channels; ++i) mode_array[i] = 'U';
    for (int s = 1; s <= num_systems; ++s) sys_data_clr(&sys_freq_table[s]);
    time_out_time = 60;
    scan_dwell_time = 5.0f;  // not rounded to the 0.131 s step until edited
    en_chan_mon = 1;
    ltr_handshake = 57;  // 456 ms
    ltr_scan_time = 5;   // 655 ms
    pll_lock_time = 10;  // 80 ms
    ltr_inv = 0;
}

int programmed_channel_run() {
    int n = 0;
    while (n < num_channels && mode_array[n + 1] != 'U') ++n;
    return n;
}

int used_system_run() {
    int n = 0;
    while (n < num_systems && sys_freq_table[n + 1].sys_used != 0) ++n;
    return n;
}

void personality_save(personality_copy& copy) {
    std::copy(std::begin(chan), std::end(chan), std::begin(copy.chan));
    std::copy(std::begin(mode_array), std::end(mode_array), std::begin(copy.mode_array));
    std::copy(std::begin(sys_freq_table), std::end(sys_freq_table),
              std::begin(copy.sys_freq_table));
    copy.time_out_time = time_out_time;
    copy.scan_dwell_time = scan_dwell_time;
    copy.en_chan_mon = en_chan_mon;
    copy.pll_lock_time = pll_lock_time;
    copy.ltr_scan_time = ltr_scan_time;
    copy.ltr_handshake = ltr_handshake;
    copy.ltr_inv = ltr_inv;
}

void personality_restore(const personality_copy& copy) {
    std::copy(std::begin(copy.chan), std::end(copy.chan), std::begin(chan));
    std::copy(std::begin(copy.mode_array), std::end(copy.mode_array), std::begin(mode_array));
    std::copy(std::begin(copy.sys_freq_table), std::end(copy.sys_freq_table),
              std::begin(sys_freq_table));
    time_out_time = copy.time_out_time;
    scan_dwell_time = copy.scan_dwell_time;
    en_chan_mon = copy.en_chan_mon;
    pll_lock_time = copy.pll_lock_time;
    ltr_scan_time = copy.ltr_scan_time;
    ltr_handshake = copy.ltr_handshake;
    ltr_inv = copy.ltr_inv;
}
