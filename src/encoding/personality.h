// The one radio personality held in memory: radio-wide settings, 50 channel
// places with their mode letters, and 99 trunked systems of repeater pairs.
// Every editor changes it, the image writer encodes it, the image reader
// fills it and the report prints it. Index 0 of every table is never used.
#pragma once

#include <cstdint>

// A conventional channel (mode letter 'C').
struct conv_type {
    float rx_freq;       // receive frequency, MHz
    float tx_freq;       // transmit frequency, MHz
    int sel_call_dec;    // decoding method: 0 none, 1 CTCSS, 2 DPL
    float ch_dec;        // CTCSS tone in Hz, or DPL code with its octal digits read as decimal
    int sel_call_enc;    // encoding method: 0 none, 1 CTCSS, 2 DPL
    float ch_enc;        // as ch_dec
    int busy_lockout;    // 0 off, 1 enabled
    int scan_list_enb;   // 0 not in the scan list, 1 included
    int scan_group_num;  // scan group, 0 the default group
    int ext_opt_a;       // external option A; the image has no bit for it
    int tot_status;      // transmit time-out timer on this channel
    int rf_pwr;          // 0 low, 1 high
    int call_light;      // 0 disabled, 1 enabled
};

// An LTR trunked channel (mode letter 'T').
struct ltr_type {
    int ltr_id;          // ID encoded on transmit, 0..249
    int pri_rx_id;       // optional further ID to decode, 0..249
    int home_chan;       // home repeater number, 0..99
    int sys_num;         // trunked system whose repeaters this channel uses, 1..99
    int id_transp_enb;   // use the received ID after a block decode
    int blk_dec_low_id;  // block decoder, lowest ID
    int blk_dec_hi_id;   // block decoder, highest ID
    int interconnect;    // 0 normal, 1 interconnect
    int call_led;        // 0 disabled, 1 enabled
    int scanner;         // 0 not in the scan list, 1 included
    int scan_group;      // 0..7
    int time_out_timer;  // transmit time-out timer on this channel
    int ext_option;      // voice scrambler; the image has no bit for it
    int rf_pwr;          // 0 low, 1 high
    int area;            // LTR area bit
};

// One channel record; the mode letter in mode_array says which member holds.
union ltr_or_conv {
    ltr_type ltr;
    conv_type convent;
};

// One trunked system: up to 24 repeaters, each a transmit (t) and a receive
// (r) frequency in MHz; 0.0 means not set.
struct sys_freq {
    int sys_used;  // 0 not in use, otherwise in use
    float t1, r1, t2, r2, t3, r3, t4, r4, t5, r5, t6, r6;
    float t7, r7, t8, r8, t9, r9, t10, r10, t11, r11, t12, r12;
    float t13, r13, t14, r14, t15, r15, t16, r16, t17, r17, t18, r18;
    float t19, r19, t20, r20, t21, r21, t22, r22, t23, r23, t24, r24;
};

constexpr int num_channels = 50;
constexpr int num_systems = 99;
constexpr int num_repeaters = 24;
constexpr int e2_size = 2048;

// The 48 frequencies of a system in their order t1, r1, t2, r2 ... r24.
inline constexpr float sys_freq::*sys_freq_fields[2 * num_repeaters] = {
    &sys_freq::t1,  &sys_freq::r1,  &sys_freq::t2,  &sys_freq::r2,  &sys_freq::t3,  &sys_freq::r3,
    &sys_freq::t4,  &sys_freq::r4,  &sys_freq::t5,  &sys_freq::r5,  &sys_freq::t6,  &sys_freq::r6,
    &sys_freq::t7,  &sys_freq::r7,  &sys_freq::t8,  &sys_freq::r8,  &sys_freq::t9,  &sys_freq::r9,
    &sys_freq::t10, &sys_freq::r10, &sys_freq::t11, &sys_freq::r11, &sys_freq::t12, &sys_freq::r12,
    &sys_freq::t13, &sys_freq::r13, &sys_freq::t14, &sys_freq::r14, &sys_freq::t15, &sys_freq::r15,
    &sys_freq::t16, &sys_freq::r16, &sys_freq::t17, &sys_freq::r17, &sys_freq::t18, &sys_freq::r18,
    &sys_freq::t19, &sys_freq::r19, &sys_freq::t20, &sys_freq::r20, &sys_freq::t21, &sys_freq::r21,
    &sys_freq::t22, &sys_freq::r22, &sys_freq::t23, &sys_freq::r23, &sys_freq::t24, &sys_freq::r24,
};

// Frequency k (0..47) of a system, in the order above.
inline float& sys_freq_at(sys_freq& s, int k) {
    return s.*sys_freq_fields[k];
}
inline float sys_freq_at(const sys_freq& s, int k) {
    return s.*sys_freq_fields[k];
}
// Transmit and receive frequency of repeater n (1..24).
inline float& sys_tx(sys_freq& s, int n) {
    return sys_freq_at(s, 2 * (n - 1));
}
inline float& sys_rx(sys_freq& s, int n) {
    return sys_freq_at(s, 2 * (n - 1) + 1);
}
inline float sys_tx(const sys_freq& s, int n) {
    return sys_freq_at(s, 2 * (n - 1));
}
inline float sys_rx(const sys_freq& s, int n) {
    return sys_freq_at(s, 2 * (n - 1) + 1);
}

// The radio's units of the radio-wide settings: the image and the radio
// keep each as a count of these.
constexpr double dwell_step_s = 0.131;  // scanner dwell time
constexpr int time_out_unit_s = 10;     // transmit time-out
constexpr int pll_lock_step_ms = 8;
constexpr int ltr_scan_step_ms = 131;
constexpr int ltr_handshake_step_ms = 8;

// The forms' limits, which a channel plan keeps to as well (the lowest is
// 0 for each).
constexpr int ltr_id_max = 249;        // an LTR ID: encode, priority, block decode
constexpr int home_repeater_max = 99;  // a trunked channel's home repeater
constexpr int scan_group_max = 7;      // either kind's scan group: the image keeps three bits
constexpr int time_out_max_s = 60;     // the transmit time-out
constexpr int dwell_max_s = 10;        // the scanner dwell time
// What the service screen's fields take of its three timings, in ms; the
// image's byte stops the PLL lock and handshake timings sooner.
constexpr int pll_lock_entry_max_ms = 9990;
constexpr int ltr_scan_entry_max_ms = 19800;
constexpr int ltr_handshake_entry_max_ms = 9990;

// The whole personality: the channel places with their mode letters, the
// trunked systems and the radio-wide settings. A value: copies are
// independent, and a fresh one holds the start-up defaults (every channel
// unprogrammed, no system in use, the radio-wide defaults, channel records
// zero).
struct personality {
    ltr_or_conv chan[num_channels + 1];
    char mode_array[num_channels + 1];
    sys_freq sys_freq_table[num_systems + 1];

    // Radio-wide settings.
    int time_out_time;      // seconds, a multiple of 10, 0..60
    float scan_dwell_time;  // seconds, 0..10, a multiple of 0.131 s once entered
    int en_chan_mon;        // channel monitoring: 0 disabled, 1 enabled
    int pll_lock_time;      // steps of 8 ms
    int ltr_scan_time;      // steps of 131 ms
    int ltr_handshake;      // steps of 8 ms
    int ltr_inv;            // LTR data inverted: 0 no, 1 yes; the image has no bit for it

    personality();
};

// Clears one system: not in use, all 48 frequencies 0.0. Returns 0.
int sys_data_clr(sys_freq* s);

// Puts the personality back to its start-up defaults: every channel
// unprogrammed, no system in use, the radio-wide defaults. Channel records
// are left alone: a 'U' channel is empty whatever it holds.
void personality_clear(personality& p);

// Channels from channel 1 up to the first unprogrammed one (0..50): the run
// that reaches the image and the radio.
int programmed_channel_run(const personality& p);

// Systems from system 1 up to the first one not in use (0..99).
int used_system_run(const personality& p);
