// The CHIRP CSV layout: a small fixture of every kind of row this radio
// can take, the channels it must give, and one row of each kind it must
// refuse, each refused at its row.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "encoding/personality.h"
#include "encoding/synth_frequency.h"
#include "encoding/tone_encoding.h"
#include "plans/plan_import.h"
#include "plans/plan_support.h"

namespace {

using namespace plan_support;

// Reads the whole file in one pass. Binary mode leaves the line ends as they are stored, so the
// import sees the bytes unchanged. A file that cannot be opened gives an empty string and no
// failure here, so callers that depend on its rows assert that it is not empty.
std::string fixture(const char* name) {
    std::ifstream f(std::string(QOR_TEST_DATA_DIR) + "/plans/data/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// One row of the table below, filled by position, so the field order matters. A type of 0 means no
// tone, 1 a CTCSS tone in Hz and 2 a DPL code, kept as a float that reads like the code: 754.0 for
// D754. For scan, 1 is on the scan list; for power, 1 is high.
struct expected_channel {
    float rx, tx;
    int dec_type;
    float dec;
    int enc_type;
    float enc;
    int scan;
    int power;
};

// The full path for a file that is accepted: recognise the layout, import it, compare every
// message, then compare each channel field by field.
TEST(PlanClone, EachKindOfRowGivesItsChannel) {
    personality p;
    plan_input in;
    in.file = "chirp.csv";
    in.text = fixture("chirp_mixed.csv");
    ASSERT_FALSE(in.text.empty());
    // The layout is recognised from the text alone; the file name is not passed.
    EXPECT_EQ(detect_plan_format(in.text), plan_format::clone);
    plan_report report;
    ASSERT_TRUE(plan_import(in, report, p)) << messages(report);
    // The whole text is compared, not searched, so an added, lost or reordered message fails here.
    // Locations need not be contiguous: gaps close up, and Location 7 lands on channel 6.
    EXPECT_EQ(messages(report),
              "note: chirp.csv: CHIRP layout: 6 rows in Location order become conventional "
              "channels 1 to 6 (Location 0 is channel 1, Location 7 is channel 6); busy "
              "lock-out, scan group, time-out timer and call light are 0, as on a new channel\n"
              "note: chirp.csv: Power: high power for High; low power for Low\n"
              "note: chirp.csv: columns this radio has no use for, ignored: Name, Mode, TStep, "
              "Comment, URCALL, RPT1CALL, RPT2CALL, DVCODE\n"
              "warning: chirp.csv:7:8: cToneFreq 151.4 moved to 151.3\n");

    // The values the forms keep for what was typed.
    auto tone = [](float hz) {
        // The check adjusts the value through the pointer, and hz is the lambda's own copy. The
        // expected value thus gets the same adjustment as an entry in the forms, as with the 151.4
        // that the warning above says moved to 151.3.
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
    // Entries stand in Location order, so entry 0 is channel 1. In a Cross mode the part before
    // the arrow is what the radio sends and the part after it what it decodes: Tone->DTCS gives
    // DPL 131 to decode and CTCSS 103.5 to encode. Plain Tone only encodes, while TSQL does both.
    const expected_channel expected[] = {
        {rx(462.5625f), tx(462.5625f), 0, 0.0f, 0, 0.0f, 1, 1},            // simplex
        {rx(453.1f), tx(458.1f), 0, 0.0f, 1, tone(100.0f), 1, 1},          // +, Tone
        {rx(458.1f), tx(453.1f), 1, tone(127.3f), 1, tone(127.3f), 0, 0},  // -, TSQL, skip
        {rx(451.25f), tx(456.25f), 2, 754.0f, 2, 754.0f, 1, 1},            // split, DTCS
        {rx(460.0f), tx(460.0f), 2, 131.0f, 1, tone(103.5f), 0, 1},        // Cross Tone->DTCS
        {rx(460.0125f), tx(460.0125f), 1, tone(151.4f), 2, 25.0f, 1, 1},   // Cross DTCS->Tone
    };
    // An assert, not an expect: with another count the loop below would compare channels that were
    // never filled.
    ASSERT_EQ(programmed_channel_run(p), 6);
    for (int ch = 1; ch <= 6; ++ch) {
        SCOPED_TRACE(ch);
        // Channels count from 1 and the table from 0.
        const expected_channel& e = expected[ch - 1];
        ASSERT_EQ(p.mode_array[ch], 'C');
        const conv_type& c = p.chan[ch].convent;
        // Exact float comparison works because the expected side went through the radio's own
        // frequency check; a plain literal might differ from the stored value.
        EXPECT_EQ(c.rx_freq, e.rx);
        EXPECT_EQ(c.tx_freq, e.tx);
        EXPECT_EQ(c.sel_call_dec, e.dec_type);
        EXPECT_EQ(c.ch_dec, e.dec);
        EXPECT_EQ(c.sel_call_enc, e.enc_type);
        EXPECT_EQ(c.ch_enc, e.enc);
        EXPECT_EQ(c.scan_list_enb, e.scan);
        EXPECT_EQ(c.rf_pwr, e.power);  // Power: High, or Low
        // One sum stands for the four fields the note reports as 0. On a failure the trace gives
        // the channel, but not which of the four was set.
        EXPECT_EQ(c.busy_lockout + c.scan_group_num + c.tot_status + c.call_light, 0);
    }
    // The entry after the sixth channel must not have been turned into a conventional one.
    EXPECT_EQ(p.mode_array[7], 'U');
}

// Each bad row has its own fault, and the import must go on past the first to report them all in
// one run.
TEST(PlanClone, WhatThisRadioCannotDoIsRefusedAtItsRow) {
    personality p;
    plan_input in;
    in.file = "chirp.csv";
    in.text = fixture("chirp_refused.csv");
    plan_report report;
    EXPECT_FALSE(plan_import(in, report, p));
    // The count matches the nine strings below. Together with the search for each, it shows that
    // no row raised a second or different error.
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
    // The added line end makes the match run to the end of the message, so a longer message that
    // merely starts the same way does not pass.
    for (const char* r : refusals)
        EXPECT_NE(messages(report).find(std::string(r) + "\n"), std::string::npos)
            << r << "\n"
            << messages(report);
}

// Faults of the file as a whole rather than of one value: repeated Locations, repeated or missing
// columns and too many rows. An offset too small for a double closes the set as a case that must
// be accepted.
TEST(PlanClone, MissingColumnsAndRepeatedLocations) {
    const std::string head =
        "Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,DtcsCode,DtcsPolarity,"
        "RxDtcsCode,CrossMode,Skip\n";
    // Starts with a comma so that a Location can be put in front of it.
    const std::string row = ",x,462.5625,,0,,88.5,88.5,023,NN,023,Tone->Tone,\n";
    personality p;
    plan_report repeated;
    EXPECT_FALSE(plan_import(csv_plan(head + "4" + row + "2" + row + "4" + row), repeated, p));
    EXPECT_EQ(messages(repeated),
              "plan.csv:4:1: Location 4 repeated (first on line 2)\n"
              "note: plan.csv: CHIRP layout: 3 rows in Location order become conventional "
              "channels 1 to 3 (Location 2 is channel 1, Location 4 is channel 3); busy lock-out, "
              "scan group, time-out timer, RF power (low) and call light are 0, as on a new "
              "channel\n"
              "note: plan.csv: columns this radio has no use for, ignored: Name\n");
    // A column this radio reads, given twice, whatever its case.
    const struct {
        // Dropping the header's line end lets one more name be appended. The header has 13
        // columns, so the repeated one is column 14, the position both messages give.
        std::string header;
        const char* message;
    } twice[] = {
        {head.substr(0, head.size() - 1) + ",Frequency\n",
         "plan.csv:1:14: column \"Frequency\" repeated"},
        {head.substr(0, head.size() - 1) + ",skip\n", "plan.csv:1:14: column \"skip\" repeated"},
    };
    for (const auto& t : twice) {
        SCOPED_TRACE(t.header);
        // The personality is shared between the imports of this test, so each starts again from a
        // new one.
        p = personality{};
        plan_report report;
        // The row gets a fourteenth field to match the longer header, so the number of fields
        // gives no cause for complaint.
        EXPECT_FALSE(plan_import(
            csv_plan(t.header + "1" + row.substr(0, row.size() - 1) + ",451.0\n"), report, p));
        // Only the first line is compared; whatever notes follow the error do not matter here.
        EXPECT_EQ(messages(report).substr(0, messages(report).find('\n')), t.message)
            << messages(report);
    }
    // Rows beyond the radio's 50 channels are one error, at the first
    // one, never by a Location the file does not hold; the note's channels
    // stop at 50.
    std::string many = head;
    for (int location = 100; location <= 151; ++location) many += std::to_string(location) + row;
    p = personality{};
    plan_report beyond;
    EXPECT_FALSE(plan_import(csv_plan(many), beyond, p));
    EXPECT_EQ(beyond.errors, 1) << messages(beyond);
    EXPECT_EQ(messages(beyond).substr(0, messages(beyond).find('\n')),
              "plan.csv:52: 52 rows, this radio holds 50 channels; --skip-unfit takes the first "
              "50 that fit");
    EXPECT_NE(messages(beyond).find("become conventional channels 1 to 50 (Location 100 is "
                                    "channel 1, Location 149 is channel 50)"),
              std::string::npos)
        << messages(beyond);
    // An offset nearer to zero than any double leaves the receive frequency.
    p = personality{};
    plan_report tiny;
    // The smallest positive double is about 4.9e-324, so 1e-400 underflows. It must be read as an
    // offset of zero, not refused as a bad number.
    const std::string tiny_row = "1,x,462.5625,+,1e-400,,88.5,88.5,023,NN,023,Tone->Tone,\n";
    EXPECT_TRUE(plan_import(csv_plan(head + tiny_row), tiny, p)) << messages(tiny);
    EXPECT_EQ(p.chan[1].convent.tx_freq, p.chan[1].convent.rx_freq);
    plan_report missing;
    // Cuts the header at its last comma, which removes Skip. The row below keeps its 13 fields
    // under 12 columns, yet the missing column must be the only message.
    const std::string no_skip = head.substr(0, head.rfind(',')) + "\n";
    EXPECT_FALSE(plan_import(csv_plan(no_skip + "1" + row), missing, p));
    EXPECT_EQ(messages(missing), "plan.csv:1:1: missing column \"Skip\" of the CHIRP layout\n");
}

// Told to leave out what the radio cannot take, the import skips each such
// row with its line, Location, Name and reason, takes the rest in Location
// order, and ends with the count of each reason.
TEST(PlanClone, SkipUnfitTakesTheRowsThatFit) {
    const std::string refused = fixture("chirp_refused.csv");
    ASSERT_FALSE(refused.empty());
    // The first eight lines: the header and seven rows the radio cannot take.
    std::string unfit;
    // Each pass copies one line with its line end and moves on to the next, so the fixture must
    // hold at least eight line ends.
    for (std::size_t at = 0, lines = 0; lines < 8; ++lines) {
        const std::size_t end = refused.find('\n', at);
        unfit += refused.substr(at, end + 1 - at);
        at = end + 1;
    }
    personality p;
    plan_input in;
    in.file = "chirp.csv";
    in.skip_unfit = true;
    in.text = unfit +
              "10,Good,462.675000,,0.000000,,88.5,88.5,023,NN,023,Tone->Tone,FM,12.50,,High,\n"
              "0,Zero,462.700000,,0.000000,,88.5,88.5,023,NN,023,Tone->Tone,FM,12.50,,High,\n"
              "11,Narrow,462.681250,,0.000000,,88.5,88.5,023,NN,023,Tone->Tone,FM,6.25,,High,\n";
    plan_report report;
    ASSERT_TRUE(plan_import(in, report, p)) << messages(report);
    // Eight skips: the seven fixture rows and the narrow one. Each names the line, Location and
    // Name, so a user can find the row again.
    const char* told[] = {
        "warning: chirp.csv:2: Location 1 \"Receive only\": skipped: Duplex off: this radio "
        "cannot keep a channel from transmitting",
        "warning: chirp.csv:3: Location 2 \"Reversed\": skipped: DtcsPolarity NR: this radio has "
        "normal polarity only",
        "warning: chirp.csv:4: Location 3 \"Two metres\": skipped: 146.5200 MHz is outside "
        "350.0000 to 550.0000",
        "warning: chirp.csv:5: Location 4 \"Too far up\": skipped: transmit 553.0000 MHz is "
        "outside 350.0000 to 550.0000",
        "warning: chirp.csv:6: Location 5 \"Odd tone\": skipped: tone mode \"DTCS-R\" is not one "
        "this radio does",
        "warning: chirp.csv:7: Location 6 \"Odd cross\": skipped: CrossMode \"DTCS->DTCS->\" is "
        "not one this radio does",
        "warning: chirp.csv:8: Location 7 \"Bad code\": skipped: DPL code 024 is not one the "
        "radio has",
        "warning: chirp.csv:11: Location 11 \"Narrow\": skipped: 462.68125 MHz is off the radio's "
        "grid (nearest 462.6800)",
    };
    for (const char* t : told)
        EXPECT_NE(messages(report).find(std::string(t) + "\n"), std::string::npos)
            << t << "\n"
            << messages(report);
    const std::vector<plan_message> in_order = plan_messages_in_order(report);
    EXPECT_EQ(in_order.back().text,
              "took 2 of 10 rows; skipped 2 outside the band, 1 Duplex off, 4 with a tone this "
              "radio cannot do, 1 off the grid");
    EXPECT_NE(messages(report).find("2 rows in Location order become conventional channels 1 "
                                    "to 2 (Location 0 is channel 1, Location 10 is channel 2)"),
              std::string::npos);
    // The channel map, told with -v only, in channel order.
    EXPECT_EQ(messages(report).find(" is channel 1\n"), std::string::npos);
    EXPECT_NE(messages(report, true)
                  .find("note: chirp.csv: Location 0 \"Zero\" (line 10) is "
                        "channel 1\nnote: chirp.csv: Location 10 \"Good\" (line "
                        "9) is channel 2\n"),
              std::string::npos)
        << messages(report, true);
    ASSERT_EQ(programmed_channel_run(p), 2);
    float zero = 462.7f, good = 462.675f;
    rx_freq_chk(&zero);
    rx_freq_chk(&good);
    // Channel 1 holds the row of Location 0, though it was written second.
    EXPECT_EQ(p.chan[1].convent.rx_freq, zero);
    EXPECT_EQ(p.chan[2].convent.rx_freq, good);

    // With --nearest the narrow channel is taken, moved, with its warning.
    p = personality{};
    // Skipping stays on. Only the off-grid row can be saved by moving it, so the count rises from
    // 2 to 3 and the other seven are still left out.
    in.nearest = true;
    plan_report nearest;
    ASSERT_TRUE(plan_import(in, nearest, p)) << messages(nearest);
    EXPECT_NE(messages(nearest).find("warning: chirp.csv:11:3: Frequency 462.681250 moved to "
                                     "462.6800\n"),
              std::string::npos)
        << messages(nearest);
    EXPECT_EQ(programmed_channel_run(p), 3);
}

// What is wrong with a row's writing is still an error with --skip-unfit,
// and a file with no row that fits is an error: nothing is imported.
TEST(PlanClone, SkipUnfitKeepsTheFaultsOfTheFile) {
    const std::string head =
        "Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,DtcsCode,DtcsPolarity,"
        "RxDtcsCode,CrossMode,Skip\n";
    // The first case has a good row beside the bad one, which must not rescue the import. In the
    // last, the out-of-band row is merely skipped, and the error comes from having nothing left,
    // so it names no line.
    const struct {
        const char* what;
        std::string rows;
        const char* error;
    } cases[] = {
        {"a Frequency that is no number",
         "1,A,462.5625,,0,,88.5,88.5,023,NN,023,Tone->Tone,\n"
         "2,B,abc,,0,,88.5,88.5,023,NN,023,Tone->Tone,\n",
         "chirp.csv:3:3: Frequency \"abc\": not a number"},
        {"a Skip no radio knows", "1,A,462.5625,,0,,88.5,88.5,023,NN,023,Tone->Tone,X\n",
         "chirp.csv:2:13: Skip \"X\": S to leave the channel out of the scan list, or empty"},
        {"nothing fits", "1,A,146.52,,0,,88.5,88.5,023,NN,023,Tone->Tone,\n",
         "chirp.csv: no row is one this radio can take; nothing to import"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        personality p;
        plan_input in;
        in.file = "chirp.csv";
        in.skip_unfit = true;
        in.text = head + c.rows;
        plan_report report;
        EXPECT_FALSE(plan_import(in, report, p));
        // Exactly one, so a skipped row is not counted as an error as well.
        EXPECT_EQ(report.errors, 1) << messages(report);
        EXPECT_NE(messages(report).find(std::string(c.error) + "\n"), std::string::npos)
            << messages(report);
    }
}

// What spreadsheets and other radios' exports do to the layout: a DPL code
// that lost its leading zero, Step for TStep, a comma in a Comment nobody
// quoted, and Power as words or wattages.
TEST(PlanClone, TheLayoutAsSpreadsheetsLeaveIt) {
    const std::string head =
        "Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,DtcsCode,DtcsPolarity,"
        "RxDtcsCode,CrossMode,Mode,Step,Skip,Power,Comment\n";
    // The comment goes in unquoted, so a comma inside it splits it into two fields. Tone is DTCS,
    // which makes the code argument the DPL code each channel sends.
    auto row = [](int location, const std::string& power, const std::string& code = "023",
                  const std::string& comment = "") {
        return std::to_string(location) + ",x,462.5625,,0,DTCS,88.5,88.5," + code +
               ",NN,023,Tone->Tone,FM,12.50,," + power + "," + comment + "\n";
    };
    const struct {
        const char* what;
        std::string rows;
        // Its length is also the number of channels expected. An empty Power gives low and is not
        // named in the note. Wattages are judged against the highest in the file: 5.0W is low
        // beside 50W, but high when it is the only one.
        std::vector<int> power;  // each channel's rf_power
        const char* told;        // a line the messages hold
    } cases[] = {
        {"a code written 23 is DPL 023",
         row(1, "High", "23"),
         {1},
         "note: chirp.csv: Power: high power for High"},
        {"Step is ignored as TStep is",
         row(1, "High"),
         {1},
         "note: chirp.csv: columns this radio has no use for, ignored: Name, Mode, Step, "
         "Comment"},
        {"a comma in the Comment",
         row(1, "High", "023", "north gate, by the shed"),
         {1},
         "warning: chirp.csv:2:1: 18 fields where the header has 17; a comma in the Comment, "
         "perhaps: the fields past the header's are ignored"},
        {"words",
         row(1, "Hi") + row(2, "H") + row(3, "Low") + row(4, "Mid") + row(5, "L") + row(6, ""),
         {1, 1, 0, 0, 0, 0},
         "note: chirp.csv: Power: high power for Hi, H; low power for Low, Mid, L"},
        {"wattages: the highest is high",
         row(1, "50W") + row(2, "5.0W") + row(3, "50W"),
         {1, 0, 1},
         "note: chirp.csv: Power: high power for 50W; low power for 5.0W (the file's highest "
         "wattage is high power, lower ones low)"},
        {"one wattage is high",
         row(1, "5.0W") + row(2, "5.0W"),
         {1, 1},
         "note: chirp.csv: Power: high power for 5.0W (the file's highest wattage is high "
         "power, lower ones low)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        personality p;
        plan_input in;
        in.file = "chirp.csv";
        in.text = head + c.rows;
        plan_report report;
        ASSERT_TRUE(plan_import(in, report, p)) << messages(report);
        EXPECT_NE(messages(report).find(std::string(c.told) + "\n"), std::string::npos)
            << messages(report);
        ASSERT_EQ(programmed_channel_run(p), static_cast<int>(c.power.size()));
        for (std::size_t ch = 1; ch <= c.power.size(); ++ch) {
            EXPECT_EQ(p.chan[ch].convent.rf_pwr, c.power[ch - 1]) << "channel " << ch;
            // The same for every case: the codes 23 and 023 both give 23.0.
            EXPECT_EQ(p.chan[ch].convent.ch_enc, 23.0f);
        }
    }
    // A Power no radio has, and a comma that moves a column the import reads.
    const struct {
        // An extra field is tolerated above because Comment is the last column and nothing read is
        // displaced. Here Comment is third, so the stray comma would push Frequency and all after
        // it one column along, and the row is refused with 15 fields against 14.
        const char* what;
        std::string text;
        const char* error;
    } refused[] = {
        {"an unknown power", head + row(1, "Turbo"),
         "chirp.csv:2:16: Power \"Turbo\": High, Low, Mid or a wattage such as 5.0W"},
        {"a comma before the columns read",
         "Location,Name,Comment,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,DtcsCode,"
         "DtcsPolarity,RxDtcsCode,CrossMode,Skip\n"
         "1,x,a,b,462.5625,,0,,88.5,88.5,023,NN,023,Tone->Tone,\n",
         "chirp.csv:2:1: 15 fields where the header has 14"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.what);
        personality p;
        plan_input in;
        in.file = "chirp.csv";
        in.text = r.text;
        plan_report report;
        EXPECT_FALSE(plan_import(in, report, p));
        EXPECT_NE(messages(report).find(std::string(r.error) + "\n"), std::string::npos)
            << messages(report);
    }
}

}  // namespace
