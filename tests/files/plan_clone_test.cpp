// The CHIRP CSV layout: a small fixture of every kind of row this radio
// can take, the channels it must give, and one row of each kind it must
// refuse, each refused at its row.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "encoding/personality.h"
#include "encoding/synth_frequency.h"
#include "encoding/tone_encoding.h"
#include "files/plan_import.h"
#include "files/plan_support.h"

namespace {

using namespace plan_support;

// Reads in binary so the bytes and line endings reach the importer unchanged. A file that cannot
// be opened gives an empty string and no error, which is why the first test asserts that the text
// is not empty before using it.
std::string fixture(const char* name) {
    std::ifstream f(std::string(QOR_TEST_DATA_DIR) + "/files/data/plans/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// One channel as the import must leave it. The types are 0 for no tone, 1 for a CTCSS tone in Hz
// and 2 for a DPL code held as a number, so code 754 is 754.0. A scan of 1 keeps the channel in
// the scan list; a row with Skip set gives 0.
struct expected_channel {
    float rx, tx;
    int dec_type;
    float dec;
    int enc_type;
    float enc;
    int scan;
};

TEST(PlanClone, EachKindOfRowGivesItsChannel) {
    // The channels live in global arrays, so each import that is checked against them starts from
    // a cleared personality and not from what an earlier test left there.
    personality_clear();
    plan_input in;
    in.file = "chirp.csv";
    in.text = fixture("chirp_mixed.csv");
    ASSERT_FALSE(in.text.empty());
    // The format is told from the text alone; the file name is not passed in.
    EXPECT_EQ(detect_plan_format(in.text), plan_format::clone);
    plan_report report;
    ASSERT_TRUE(plan_import(in, report)) << messages(report);
    EXPECT_EQ(messages(report),
              "note: chirp.csv: CHIRP layout: 6 rows in Location order become conventional "
              "channels 1 to 6 (Location 0 is channel 1, Location 7 is channel 6); busy "
              "lock-out, scan group, time-out timer, RF power (low) and call light are 0, as on "
              "a new channel\n"
              "note: chirp.csv: columns this radio has no use for, ignored: Name, Mode, TStep, "
              "Power, Comment, URCALL, RPT1CALL, RPT2CALL, DVCODE\n"
              "warning: chirp.csv:7:8: cToneFreq 151.4 moved to 151.3\n");

    // The values the forms keep for what was typed.
    auto tone = [](float hz) {
        // The check corrects the value in place through the pointer, and the lambda's parameter is
        // its own copy. Taking each expected value through the same check lets the floats below be
        // compared exactly: tone(151.4f) becomes whatever the import stores for the tone its
        // warning says was moved to 151.3.
        pl_freq_chk(&hz);
        return hz;
    };
    auto rx = [](float mhz) {
        rx_freq_chk(&mhz);
        return mhz;
    };
    auto tx = [](float mhz) {
        tx_freq_chk(&mhz);
        return mhz;
    };
    // In channel order, so channel n is entry n - 1. Receive and transmit are written out
    // separately to show the direction of the shift: 453.1 to 458.1 is up by 5 MHz, 458.1 to 453.1
    // is down by 5 MHz.
    const expected_channel expected[] = {
        {rx(462.5625f), tx(462.5625f), 0, 0.0f, 0, 0.0f, 1},            // simplex
        {rx(453.1f), tx(458.1f), 0, 0.0f, 1, tone(100.0f), 1},          // +, Tone
        {rx(458.1f), tx(453.1f), 1, tone(127.3f), 1, tone(127.3f), 0},  // -, TSQL, skip
        {rx(451.25f), tx(456.25f), 2, 754.0f, 2, 754.0f, 1},            // split, DTCS
        {rx(460.0f), tx(460.0f), 2, 131.0f, 1, tone(103.5f), 0},        // Cross Tone->DTCS
        {rx(460.0125f), tx(460.0125f), 1, tone(151.4f), 2, 25.0f, 1},   // Cross DTCS->Tone
    };
    // Stops here on a wrong count, since the loop below takes channels 1 to 6 as programmed.
    ASSERT_EQ(programmed_channel_run(), 6);
    for (int ch = 1; ch <= 6; ++ch) {
        SCOPED_TRACE(ch);
        const expected_channel& e = expected[ch - 1];
        // Ends the test at a channel that is not conventional, before its conventional fields are
        // read.
        ASSERT_EQ(mode_array[ch], 'C');
        const conv_type& c = chan[ch].convent;
        EXPECT_EQ(c.rx_freq, e.rx);
        EXPECT_EQ(c.tx_freq, e.tx);
        EXPECT_EQ(c.sel_call_dec, e.dec_type);
        EXPECT_EQ(c.ch_dec, e.dec);
        EXPECT_EQ(c.sel_call_enc, e.enc_type);
        EXPECT_EQ(c.ch_enc, e.enc);
        EXPECT_EQ(c.scan_list_enb, e.scan);
        // One check covers the five settings that have no column in the layout. It relies on none
        // of them being negative, as two could then cancel out.
        EXPECT_EQ(c.busy_lockout + c.scan_group_num + c.tot_status + c.rf_pwr + c.call_light, 0);
    }
    // The channel after the last row must stay unprogrammed, so the import wrote no further than
    // its six rows.
    EXPECT_EQ(mode_array[7], 'U');
}

TEST(PlanClone, WhatThisRadioCannotDoIsRefusedAtItsRow) {
    personality_clear();
    plan_input in;
    in.file = "chirp.csv";
    in.text = fixture("chirp_refused.csv");
    plan_report report;
    EXPECT_FALSE(plan_import(in, report));
    EXPECT_EQ(report.errors, 9) << messages(report);
    const char* refusals[] = {
        "chirp.csv:2:4: Duplex \"off\": this radio cannot keep a channel from transmitting",
        "chirp.csv:3:10: DtcsPolarity \"NR\": reversed; this radio sends and decodes DPL with "
        "normal polarity only",
        "chirp.csv:4:3: Frequency \"146.520000\": outside 350.0000 to 550.0000",
        "chirp.csv:5:5: transmit (Frequency + Offset) \"553\": outside 350.0000 to 550.0000",
        "chirp.csv:6:6: Tone \"DTCS-R\": Tone, TSQL, DTCS, Cross or empty",
        "chirp.csv:7:12: CrossMode \"DTCS->DTCS->\": Tone->Tone, Tone->DTCS, DTCS->Tone, "
        "DTCS->DTCS, ->Tone, ->DTCS, Tone-> or DTCS->",
        "chirp.csv:8:9: DtcsCode \"024\": not one of the radio's 83 DPL codes (D023 to D754)",
        "chirp.csv:9:15: Skip \"X\": S to leave the channel out of the scan list, or empty",
        "chirp.csv:10:7: rToneFreq: empty, where the tone mode takes the CTCSS tone from it",
    };
    // The newline added to each text makes the match run to the end of the message, so a message
    // with something more after it does not pass. The order of the messages is not checked here.
    for (const char* r : refusals)
        EXPECT_NE(messages(report).find(std::string(r) + "\n"), std::string::npos)
            << r << "\n"
            << messages(report);
}

TEST(PlanClone, MissingColumnsAndRepeatedLocations) {
    // Thirteen columns, the last of them Skip. The cases below cut and extend this text by
    // position, so a column added or moved here changes the column numbers they expect.
    const std::string head =
        "Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,DtcsCode,DtcsPolarity,"
        "RxDtcsCode,CrossMode,Skip\n";
    // Starts at the comma after Location, so each use puts its own Location in front. The row is
    // otherwise valid, which leaves the Location or the header as the one thing that can be
    // refused.
    const std::string row = ",x,462.5625,,0,,88.5,88.5,023,NN,023,Tone->Tone,\n";
    personality_clear();
    plan_report repeated;
    EXPECT_FALSE(plan_import(csv_plan(head + "4" + row + "2" + row + "4" + row), repeated));
    EXPECT_EQ(messages(repeated),
              "plan.csv:4:1: Location 4 repeated (first on line 2)\n"
              "note: plan.csv: CHIRP layout: 3 rows in Location order become conventional "
              "channels 1 to 3 (Location 2 is channel 1, Location 4 is channel 3); busy lock-out, "
              "scan group, time-out timer, RF power (low) and call light are 0, as on a new "
              "channel\n"
              "note: plan.csv: columns this radio has no use for, ignored: Name\n");
    // A column this radio reads, given twice, whatever its case.
    const struct {
        // The header without its newline, plus a fourteenth column, which is the 1:14 in the
        // messages.
        std::string header;
        const char* message;
    } twice[] = {
        {head.substr(0, head.size() - 1) + ",Frequency\n",
         "plan.csv:1:14: column \"Frequency\" repeated"},
        {head.substr(0, head.size() - 1) + ",skip\n", "plan.csv:1:14: column \"skip\" repeated"},
    };
    for (const auto& t : twice) {
        SCOPED_TRACE(t.header);
        personality_clear();
        plan_report report;
        // The row loses its newline in the same way and gains a fourteenth value, so it has as
        // many fields as the header.
        EXPECT_FALSE(plan_import(
            csv_plan(t.header + "1" + row.substr(0, row.size() - 1) + ",451.0\n"), report));
        // Only the first line of the report is compared; the full report is printed if that fails.
        EXPECT_EQ(messages(report).substr(0, messages(report).find('\n')), t.message)
            << messages(report);
    }
    // Rows beyond the radio's 50 channels are told as that, at the first
    // one, never by a Location the file does not hold.
    std::string many = head;
    for (int location = 100; location <= 151; ++location) many += std::to_string(location) + row;
    personality_clear();
    plan_report beyond;
    EXPECT_FALSE(plan_import(csv_plan(many), beyond));
    EXPECT_EQ(beyond.errors, 1) << messages(beyond);
    EXPECT_NE(messages(beyond).find("\nplan.csv:52:1: more than 50 channels (the radio has 50)\n"),
              std::string::npos)
        << messages(beyond);
    // An offset nearer to zero than any double leaves the receive frequency.
    personality_clear();
    plan_report tiny;
    // The smallest positive double is about 4.9e-324, so 1e-400 underflows to zero. That must be
    // taken as an offset of zero and not refused as a number that cannot be read.
    const std::string tiny_row = "1,x,462.5625,+,1e-400,,88.5,88.5,023,NN,023,Tone->Tone,\n";
    EXPECT_TRUE(plan_import(csv_plan(head + tiny_row), tiny)) << messages(tiny);
    EXPECT_EQ(chan[1].convent.tx_freq, chan[1].convent.rx_freq);
    plan_report missing;
    // Cuts the header at its last comma, which drops Skip and the newline, then puts the newline
    // back. The row keeps its thirteen fields, yet the report must hold nothing but the missing
    // column: the header is settled before a row is complained about.
    const std::string no_skip = head.substr(0, head.rfind(',')) + "\n";
    EXPECT_FALSE(plan_import(csv_plan(no_skip + "1" + row), missing));
    EXPECT_EQ(messages(missing), "plan.csv:1:1: missing column \"Skip\" of the CHIRP layout\n");
}

}  // namespace
