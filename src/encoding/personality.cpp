#include "encoding/personality.h"

#include <algorithm>
#include <cstddef>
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

namespace {

template <class T>
void assign(T& to, const T& from) {
    to = from;
}
template <class T, std::size_t N>
void assign(T (&to)[N], const T (&from)[N]) {
    std::copy(std::begin(from), std::end(from), std::begin(to));
}

// Each part of a copy with the process-wide table or setting it stands for,
// handed to f: the one list both directions of the copy run over.
template <class Copy, class F>
void each_part(Copy& c, F f) {
    f(c.chan, chan);
    f(c.mode_array, mode_array);
    f(c.sys_freq_table, sys_freq_table);
    f(c.time_out_time, time_out_time);
    f(c.scan_dwell_time, scan_dwell_time);
    f(c.en_chan_mon, en_chan_mon);
    f(c.pll_lock_time, pll_lock_time);
    f(c.ltr_scan_time, ltr_scan_time);
    f(c.ltr_handshake, ltr_handshake);
    f(c.ltr_inv, ltr_inv);
}

}  // namespace

void personality_save(personality_copy& copy) {
    each_part(copy, [](auto& kept, const auto& live) { assign(kept, live); });
}

void personality_restore(const personality_copy& copy) {
    each_part(copy, [](const auto& kept, auto& live) { assign(live, kept); });
}
