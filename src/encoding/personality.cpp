#include "encoding/personality.h"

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
