#include "encoding/personality.h"

#include <gtest/gtest.h>

TEST(Personality, ClearGivesStartUpDefaults) {
    chan[3].convent.rx_freq = 455.0f;
    mode_array[3] = 'C';
    sys_freq_table[7].sys_used = 1;
    sys_freq_table[7].r24 = 460.0f;
    time_out_time = 30;
    ltr_inv = 1;

    personality_clear();

    for (int i = 0; i <= num_channels; ++i) EXPECT_EQ(mode_array[i], 'U') << i;
    for (int s = 1; s <= num_systems; ++s) {
        EXPECT_EQ(sys_freq_table[s].sys_used, 0) << s;
        for (int k = 0; k < 48; ++k) EXPECT_EQ(sys_freq_at(sys_freq_table[s], k), 0.0f);
    }
    EXPECT_EQ(time_out_time, 60);
    EXPECT_EQ(scan_dwell_time, 5.0f);
    EXPECT_EQ(en_chan_mon, 1);
    EXPECT_EQ(ltr_handshake, 57);
    EXPECT_EQ(ltr_scan_time, 5);
    EXPECT_EQ(pll_lock_time, 10);
    EXPECT_EQ(ltr_inv, 0);
    // A cleared place keeps its old record: the 'U' letter alone makes it empty.
    EXPECT_EQ(chan[3].convent.rx_freq, 455.0f);
    EXPECT_EQ(programmed_channel_run(), 0);
    EXPECT_EQ(used_system_run(), 0);
}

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
    personality_clear();
    mode_array[1] = 'C';
    mode_array[2] = 'T';
    mode_array[4] = 'C';
    EXPECT_EQ(programmed_channel_run(), 2);
    for (int i = 1; i <= num_channels; ++i) mode_array[i] = 'C';
    EXPECT_EQ(programmed_channel_run(), 50);
    sys_freq_table[1].sys_used = 1;
    sys_freq_table[2].sys_used = 1;
    sys_freq_table[5].sys_used = 1;
    EXPECT_EQ(used_system_run(), 2);
    personality_clear();
}
