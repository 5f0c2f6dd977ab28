/*
 * Checks the personality's start-up defaults, the repeater order of its frequency fields and the
 * two run counts. Channels and systems are numbered from 1, and a run ends at the first
 * unprogrammed or unused place, whatever follows it. A new personality and a cleared one must
 * agree on the defaults, though clearing leaves old channel records behind.
 */
#include "encoding/personality.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(Personality, ClearGivesStartUpDefaults) {
    personality p;
    p.chan[3].convent.rx_freq = 455.0f;
    p.mode_array[3] = 'C';
    p.sys_freq_table[7].sys_used = 1;
    p.sys_freq_table[7].r24 = 460.0f;
    p.time_out_time = 30;
    p.ltr_inv = 1;

    personality_clear(p);

    // Starts at 0 because the unnumbered place 0 is set to 'U' as well.
    for (int i = 0; i <= num_channels; ++i) EXPECT_EQ(p.mode_array[i], 'U') << i;
    for (int s = 1; s <= num_systems; ++s) {
        EXPECT_EQ(p.sys_freq_table[s].sys_used, 0) << s;
        // 48 fields are the transmit and receive frequencies of 24 repeaters.
        for (int k = 0; k < 48; ++k) EXPECT_EQ(sys_freq_at(p.sys_freq_table[s], k), 0.0f);
    }
    EXPECT_EQ(p.time_out_time, 60);
    EXPECT_EQ(p.scan_dwell_time, 5.0f);
    EXPECT_EQ(p.en_chan_mon, 1);
    EXPECT_EQ(p.ltr_handshake, 57);
    EXPECT_EQ(p.ltr_scan_time, 5);
    EXPECT_EQ(p.pll_lock_time, 10);
    EXPECT_EQ(p.ltr_inv, 0);
    // A cleared place keeps its old record: the 'U' letter alone makes it empty.
    EXPECT_EQ(p.chan[3].convent.rx_freq, 455.0f);
    EXPECT_EQ(programmed_channel_run(p), 0);
    EXPECT_EQ(used_system_run(p), 0);
}

// Both ends of the table are checked, so a shifted or swapped field order would show.
TEST(Personality, FieldTableFollowsRepeaterOrder) {
    sys_freq s{};
    sys_tx(s, 1) = 1.0f;
    sys_rx(s, 1) = 2.0f;
    sys_tx(s, 24) = 3.0f;
    sys_rx(s, 24) = 4.0f;
    EXPECT_EQ(s.t1, 1.0f);
    EXPECT_EQ(s.r1, 2.0f);
    EXPECT_EQ(s.t24, 3.0f);
    EXPECT_EQ(s.r24, 4.0f);
}

TEST(Personality, RunsStopAtFirstGap) {
    personality p;
    p.mode_array[1] = 'C';
    p.mode_array[2] = 'T';
    // Channel 3 stays 'U', so channel 4 must not count.
    p.mode_array[4] = 'C';
    EXPECT_EQ(programmed_channel_run(p), 2);
    for (int i = 1; i <= num_channels; ++i) p.mode_array[i] = 'C';
    EXPECT_EQ(programmed_channel_run(p), 50);
    p.sys_freq_table[1].sys_used = 1;
    p.sys_freq_table[2].sys_used = 1;
    // System 5 lies behind the unused 3 and 4, so the run stays at 2.
    p.sys_freq_table[5].sys_used = 1;
    EXPECT_EQ(used_system_run(p), 2);
}

TEST(Personality, AFreshOneHoldsTheStartUpDefaultsAndCopiesAreIndependent) {
    personality cleared;
    cleared.mode_array[3] = 'C';
    cleared.time_out_time = 30;
    personality_clear(cleared);
    const personality fresh;
    // Compares the whole array, place 0 included.
    EXPECT_EQ(std::memcmp(fresh.mode_array, cleared.mode_array, sizeof fresh.mode_array), 0);
    EXPECT_EQ(fresh.time_out_time, 60);
    EXPECT_EQ(fresh.chan[3].convent.rx_freq, 0.0f);

    personality copy = fresh;
    copy.mode_array[1] = 'T';
    copy.sys_freq_table[2].sys_used = 1;
    EXPECT_EQ(copy.mode_array[1], 'T');
    EXPECT_EQ(fresh.mode_array[1], 'U');
    EXPECT_EQ(fresh.sys_freq_table[2].sys_used, 0);
}
