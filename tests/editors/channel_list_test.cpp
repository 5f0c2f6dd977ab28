/*
 * Checks the commands that act on the whole channel table: copying one channel's data by type
 * letter, stepping to a neighbour, inserting, deleting and giving a place its type's defaults.
 * Apart from the copy test, the tests pass chan_list_maint a command and a pointer to the current
 * channel number, then look at that number, the type letters and the channel data. Where channels
 * shift, every place first gets an LTR ID equal to its own number, so an ID found later tells
 * which place the channel came from.
 */
#include "editors/channel_list.h"

#include "editors/edit_channel_data.h"
#include "encoding/personality.h"
#include "support/console_fixture.h"

namespace {

class channel_list : public console_test {
  protected:
    // Place n as a trunked channel whose LTR ID is n, so moves can be followed.
    void mark_trunked(int n) {
        // The letter is set along with the data because it decides which member the list code
        // handles.
        p.mode_array[n] = 'T';
        p.chan[n].ltr = ltr_type{};
        p.chan[n].ltr.ltr_id = n;
    }

    // Starts at 1 because the arrays are indexed directly by channel number, 1 to 50.
    void mark_all_trunked() {
        for (int n = 1; n <= num_channels; ++n) mark_trunked(n);
    }

    personality p;
};

TEST_F(channel_list, CopyByTypeCopiesOnlyTheNamedMember) {
    ltr_or_conv src{};
    src.convent = conv_type{451.5f, 456.5f, 1, 100.0f, 2, 23.0f, 1, 1, 7, 1, 1, 1, 1};
    ltr_or_conv dst{};
    EXPECT_EQ(ltr_or_conv_un_cp(&src, &dst, 'C'), 0);
    EXPECT_EQ(dst.convent.rx_freq, 451.5f);
    EXPECT_EQ(dst.convent.tx_freq, 456.5f);
    EXPECT_EQ(dst.convent.sel_call_dec, 1);
    EXPECT_EQ(dst.convent.ch_dec, 100.0f);
    EXPECT_EQ(dst.convent.sel_call_enc, 2);
    EXPECT_EQ(dst.convent.ch_enc, 23.0f);
    EXPECT_EQ(dst.convent.scan_group_num, 7);
    EXPECT_EQ(dst.convent.call_light, 1);

    // Fifteen different values in member order, so a misplaced field shows up: the first is
    // ltr_id, the seventh blk_dec_hi_id, the fifteenth area.
    src.ltr = ltr_type{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    dst = ltr_or_conv{};
    EXPECT_EQ(ltr_or_conv_un_cp(&src, &dst, 'T'), 0);
    EXPECT_EQ(dst.ltr.ltr_id, 1);
    EXPECT_EQ(dst.ltr.blk_dec_hi_id, 7);
    EXPECT_EQ(dst.ltr.area, 15);

    // The source holds ID 1, so a 99 that survives proves nothing was copied. The result is 0 here
    // too and does not tell a caller whether a copy took place.
    for (int mode : {int{'U'}, int{'X'}, 0}) {
        ltr_or_conv untouched{};
        untouched.ltr.ltr_id = 99;
        EXPECT_EQ(ltr_or_conv_un_cp(&src, &untouched, mode), 0);
        EXPECT_EQ(untouched.ltr.ltr_id, 99);
    }
}

TEST_F(channel_list, PreviousAndNextWrapAtOneAndFifty) {
    int c = 1;
    chan_list_maint(p, cmd_save_prev, &c);
    EXPECT_EQ(c, 50);
    chan_list_maint(p, cmd_save_next, &c);
    EXPECT_EQ(c, 1);
    c = 20;
    chan_list_maint(p, cmd_save_prev, &c);
    EXPECT_EQ(c, 19);
    chan_list_maint(p, cmd_save_next, &c);
    EXPECT_EQ(c, 20);
}

// The new place opens above the current channel: with c = 10 it is 11, and c moves there. Old 11
// goes to 12 and old 49 to 50, hence n - 1 from 12 on.
TEST_F(channel_list, InsertShiftsUpAndLosesChannelFifty) {
    mark_all_trunked();
    int c = 10;
    EXPECT_EQ(chan_list_maint(p, cmd_insert, &c), 0);
    EXPECT_EQ(c, 11);
    EXPECT_EQ(p.mode_array[10], 'T');
    EXPECT_EQ(p.chan[10].ltr.ltr_id, 10);
    EXPECT_EQ(p.mode_array[11], 'U');
    for (int n = 12; n <= 50; ++n) {
        EXPECT_EQ(p.mode_array[n], 'T') << n;
        EXPECT_EQ(p.chan[n].ltr.ltr_id, n - 1) << n;
    }
    EXPECT_TRUE(clock.tones.empty());
}

TEST_F(channel_list, InsertOnChannelFortyNineGivesAnUnprogrammedFifty) {
    mark_all_trunked();
    int c = 49;
    chan_list_maint(p, cmd_insert, &c);
    EXPECT_EQ(c, 50);
    EXPECT_EQ(p.mode_array[49], 'T');
    EXPECT_EQ(p.mode_array[50], 'U');
}

// Mended: there is no place above 50; F1 there beeps and changes nothing.
TEST_F(channel_list, InsertOnChannelFiftyBeepsAndChangesNothing) {
    mark_all_trunked();
    int c = 50;
    EXPECT_EQ(chan_list_maint(p, cmd_insert, &c), 0);
    EXPECT_EQ(c, 50);
    for (int n = 1; n <= 50; ++n) {
        EXPECT_EQ(p.mode_array[n], 'T') << n;
        EXPECT_EQ(p.chan[n].ltr.ltr_id, n) << n;
    }
    // The return value is 0 for a refused insert as well, so the tone and the unmoved c are what
    // mark the refusal.
    ASSERT_EQ(clock.tones.size(), 1u);
    EXPECT_EQ(clock.tones[0], (recorded_tone{1000, 500}));
}

// Mended: after the shift place 50 is unprogrammed, so no channel stands at
// both 49 and 50.
TEST_F(channel_list, DeleteShiftsDownAndLeavesFiftyUnprogrammed) {
    // Delete acts on the current place itself: ID 10 goes, 11 drops to 10 and 50 to 49. The number
    // c stays at 10 and so now means the former channel 11.
    mark_all_trunked();
    int c = 10;
    EXPECT_EQ(chan_list_maint(p, cmd_delete, &c), 0);
    EXPECT_EQ(c, 10);
    for (int n = 1; n <= 9; ++n) EXPECT_EQ(p.chan[n].ltr.ltr_id, n) << n;
    for (int n = 10; n <= 49; ++n) {
        EXPECT_EQ(p.mode_array[n], 'T') << n;
        EXPECT_EQ(p.chan[n].ltr.ltr_id, n + 1) << n;
    }
    EXPECT_EQ(p.mode_array[50], 'U');
    EXPECT_TRUE(clock.tones.empty());
}

TEST_F(channel_list, DeleteOnChannelFiftyMakesItUnprogrammed) {
    mark_all_trunked();
    int c = 50;
    chan_list_maint(p, cmd_delete, &c);
    EXPECT_EQ(c, 50);
    EXPECT_EQ(p.mode_array[49], 'T');
    EXPECT_EQ(p.chan[49].ltr.ltr_id, 49);
    EXPECT_EQ(p.mode_array[50], 'U');
}

TEST_F(channel_list, TypeDefaultsByTheLetterOfThePlace) {
    p.chan[3].convent = conv_type{460.0f, 465.0f, 1, 100.0f, 2, 23.0f, 1, 1, 7, 1, 1, 1, 1};
    p.mode_array[3] = 'C';
    int c = 3;
    chan_list_maint(p, cmd_new_type, &c);
    EXPECT_EQ(c, 3);
    const conv_type& cv = p.chan[3].convent;
    EXPECT_EQ(cv.rx_freq, 450.0f);
    EXPECT_EQ(cv.tx_freq, 450.0f);
    EXPECT_EQ(cv.ch_dec, 0.0f);
    EXPECT_EQ(cv.ch_enc, 0.0f);
    // One check covers nine fields: each was preset to a positive value, so any left alone would
    // lift the sum above zero.
    EXPECT_EQ(cv.sel_call_dec + cv.sel_call_enc + cv.busy_lockout + cv.scan_list_enb +
                  cv.scan_group_num + cv.ext_opt_a + cv.tot_status + cv.rf_pwr + cv.call_light,
              0);

    p.chan[4].ltr = ltr_type{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    p.mode_array[4] = 'T';
    c = 4;
    chan_list_maint(p, cmd_new_type, &c);
    const ltr_type& l = p.chan[4].ltr;
    EXPECT_EQ(l.ltr_id + l.pri_rx_id + l.home_chan + l.sys_num + l.id_transp_enb +
                  l.blk_dec_low_id + l.blk_dec_hi_id + l.interconnect + l.call_led + l.scanner +
                  l.scan_group + l.time_out_timer + l.ext_option + l.rf_pwr + l.area,
              0);

    p.chan[5].ltr.ltr_id = 77;  // 'U': nothing
    c = 5;
    chan_list_maint(p, cmd_new_type, &c);
    EXPECT_EQ(p.chan[5].ltr.ltr_id, 77);
}

TEST_F(channel_list, OtherCommandsDoNothing) {
    mark_all_trunked();
    for (int cmd :
         {int{cmd_bad_mode}, 0, int{cmd_exit}, int{cmd_save_exit}, int{cmd_goto}, 9, 100}) {
        int c = 7;
        EXPECT_EQ(chan_list_maint(p, cmd, &c), 0);
        EXPECT_EQ(c, 7);
    }
    // Checked once after the loop, as all seven codes worked on the same table and a shift by any
    // of them would still show.
    for (int n = 1; n <= 50; ++n) EXPECT_EQ(p.chan[n].ltr.ltr_id, n);
    EXPECT_EQ(p.mode_array[50], 'T');
}

}  // namespace
