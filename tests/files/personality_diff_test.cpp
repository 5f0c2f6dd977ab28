/*
 * Checks two descriptions of a radio's settings: the lines personality_differences gives for two
 * personalities, and the name image_address_meaning gives a byte of the encoded image. Most line
 * tests apply one edit to a copy of a fixed base personality and compare the complete list of
 * lines. The byte tests build an image from the same base and look up addresses in it, also after
 * its header has been damaged. The last test joins the two: it edits random personalities, encodes
 * them before and after, and requires the changed bytes to carry the name that the line reports.
 */
#include "files/personality_diff.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "encoding/eeprom_image.h"
#include "encoding/eeprom_layout.h"
#include "encoding/personality.h"
#include "support/random_personality.h"

namespace {

// Channel 1 conventional with a CTCSS encode tone, channel 2 trunked on
// system 1, channel 3 conventional with DPL both ways, system 1 in use.
void base_personality(personality& p) {
    // The general settings are not assigned here. Expected texts such as 60 for the time-out timer
    // or 80 for the PLL lock time therefore rest on the values a new personality starts with.
    p.mode_array[1] = 'C';
    p.chan[1].convent = conv_type{};
    p.chan[1].convent.rx_freq = 450.0125f;
    p.chan[1].convent.tx_freq = 450.0f;
    // The method decides how the tone number is read: 1 is CTCSS, with a frequency in ch_enc, and
    // 2 is DPL, with a code. A code is kept as the number its digits spell, so 23.0 is shown as
    // D023.
    p.chan[1].convent.sel_call_enc = 1;
    p.chan[1].convent.ch_enc = 100.0f;
    p.chan[1].convent.rf_pwr = 1;
    p.mode_array[2] = 'T';
    p.chan[2].ltr = ltr_type{};
    p.chan[2].ltr.ltr_id = 5;
    p.chan[2].ltr.sys_num = 1;
    p.chan[2].ltr.blk_dec_low_id = 10;
    p.chan[2].ltr.blk_dec_hi_id = 20;
    p.mode_array[3] = 'C';
    p.chan[3].convent = conv_type{};
    p.chan[3].convent.rx_freq = 460.0f;
    p.chan[3].convent.tx_freq = 465.0f;
    p.chan[3].convent.sel_call_dec = 2;
    p.chan[3].convent.ch_dec = 23.0f;
    p.chan[3].convent.sel_call_enc = 2;
    p.chan[3].convent.ch_enc = 23.0f;
    p.sys_freq_table[1].sys_used = 1;
    sys_tx(p.sys_freq_table[1], 1) = 451.0f;
    sys_rx(p.sys_freq_table[1], 1) = 456.0f;
}

std::vector<std::string> lines(const std::vector<personality_difference>& d) {
    std::vector<std::string> out;
    for (const auto& x : d) out.push_back(x.subject + ": " + x.before + " -> " + x.after);
    return out;
}

// The lines between the base personality and the base with one edit.
std::vector<std::string> after_edit(const std::function<void(personality&)>& edit) {
    personality a;
    base_personality(a);
    // The copy is taken before the edit, so the two sides differ only in what the edit changes.
    personality b = a;
    edit(b);
    return lines(personality_differences(a, b));
}

using line_list = std::vector<std::string>;

TEST(personality_differences, OneEditGivesItsLinesInTheReportsTerms) {
    struct row {
        const char* what;
        std::function<void(personality&)> edit;
        line_list expected;
    };
    const row rows[] = {
        {"transmit frequency",
         [](personality& p) { p.chan[1].convent.tx_freq = 450.025f; },
         {"channel 1 Transmit Frequency: 450.0000 -> 450.0250"}},
        {"receive frequency below 100 MHz keeps no padding",
         [](personality& p) { p.chan[3].convent.rx_freq = 99.5f; },
         {"channel 3 Receive Frequency: 460.0000 -> 99.5000"}},
        {"time-out", [](personality& p) { p.time_out_time = 50; }, {"Time out timer: 60 -> 50"}},
        {"dwell, whole seconds as the report shows them",
         [](personality& p) { p.scan_dwell_time = 7.074f; },
         {"Scanner dwell time: 5 -> 7"}},
        {"dwell the report shows alike",
         [](personality& p) { p.scan_dwell_time = 5.24f; },
         {"Scanner dwell time: 5.0 -> 5.2"}},
        {"channel monitoring",
         [](personality& p) { p.en_chan_mon = 0; },
         {"Channel monitoring: enabled -> disabled"}},
        {"timers in ms",
         [](personality& p) {
             // One step is 8 ms for the first two timers and 131 ms for the third: 11 gives 88, 58
             // gives 464 and 6 gives 786.
             p.pll_lock_time = 11;
             p.ltr_handshake = 58;
             p.ltr_scan_time = 6;
         },
         {"PLL lock time: 80 -> 88", "LTR handshake window: 456 -> 464",
          "LTR scan time: 655 -> 786"}},
        {"LTR data inversion",
         [](personality& p) { p.ltr_inv = 1; },
         {"LTR data: not inverted -> inverted"}},
        {"a channel cleared",
         [](personality& p) { p.mode_array[3] = 'U'; },
         {"channel 3: conventional -> not programmed"}},
        {"a channel made trunked",
         [](personality& p) { p.mode_array[1] = 'T'; },
         {"channel 1: conventional -> trunked"}},
        {"a channel programmed",
         [](personality& p) { p.mode_array[9] = 'C'; },
         {"channel 9: not programmed -> conventional"}},
        {"CTCSS tone",
         [](personality& p) { p.chan[1].convent.ch_enc = 103.5f; },
         {"channel 1 Encoder code or freq.: 100.0 -> 103.5"}},
        {"decoding switched on",
         [](personality& p) {
             // While the method is 0 the code is shown as none, so switching decoding on changes
             // both texts and gives two lines, the method first.
             p.chan[1].convent.sel_call_dec = 2;
             p.chan[1].convent.ch_dec = 23.0f;
         },
         {"channel 1 Sub audible decoding: none -> DPL",
          "channel 1 Decoder code or freq.: none -> D023"}},
        {"DPL code",
         [](personality& p) { p.chan[3].convent.ch_dec = 754.0f; },
         {"channel 3 Decoder code or freq.: D023 -> D754"}},
        {"a DPL value between codes shows the nearest",
         [](personality& p) { p.chan[3].convent.ch_dec = 114.5f; },
         {"channel 3 Decoder code or freq.: D023 -> D115"}},
        {"a DPL value just under a half shows the code below",
         [](personality& p) { p.chan[3].convent.ch_dec = 114.49999f; },
         {"channel 3 Decoder code or freq.: D023 -> D114"}},
        {"CTCSS to DPL on the same number",
         [](personality& p) {
             // The number stays at 100, but its text still changes from 100.0 to D100, because it
             // is written according to the method.
             p.chan[1].convent.sel_call_enc = 2;
             p.chan[1].convent.ch_enc = 100.0f;
         },
         {"channel 1 Sub audible encoding: CTCSS -> DPL",
          "channel 1 Encoder code or freq.: 100.0 -> D100"}},
        {"flags by the form's labels",
         [](personality& p) {
             // The power is edited first but reported last: the order of the lines does not follow
             // the order of the edits.
             p.chan[1].convent.rf_pwr = 0;
             p.chan[1].convent.busy_lockout = 1;
             p.chan[1].convent.scan_group_num = 3;
         },
         {"channel 1 Busy channel lock-out: 0 -> 1", "channel 1 Scan group number: 0 -> 3",
          "channel 1 RF power: 1 -> 0"}},
        {"trunked fields",
         [](personality& p) {
             p.chan[2].ltr.ltr_id = 6;
             p.chan[2].ltr.blk_dec_hi_id = 30;
             p.chan[2].ltr.area = 1;
         },
         {"channel 2 LTR ID code: 5 -> 6", "channel 2 Block decode, high ID: 20 -> 30",
          "channel 2 Area Bit: 0 -> 1"}},
        {"repeater frequency",
         [](personality& p) { sys_rx(p.sys_freq_table[1], 5) = 450.025f; },
         {"system 1 5R: 0.0000 -> 450.0250"}},
        {"a system taken into use",
         [](personality& p) { p.sys_freq_table[2].sys_used = 1; },
         {"system 2: not in use -> in use"}},
        {"report order: settings, channels up, systems",
         [](personality& p) {
             // The edits run from system to settings, the reverse of the expected report, so lines
             // listed in order of editing would fail.
             sys_tx(p.sys_freq_table[1], 24) = 452.0f;
             p.chan[3].convent.tx_freq = 466.0f;
             p.chan[1].convent.tx_freq = 451.0f;
             p.time_out_time = 0;
         },
         {"Time out timer: 60 -> 0", "channel 1 Transmit Frequency: 450.0000 -> 451.0000",
          "channel 3 Transmit Frequency: 465.0000 -> 466.0000",
          "system 1 24T: 0.0000 -> 452.0000"}},
        // What is no part of the channel or system makes no line.
        {"a tone with no method", [](personality& p) { p.chan[1].convent.ch_dec = 67.0f; }, {}},
        {"an unprogrammed channel's record",
         [](personality& p) { p.chan[10].convent.tx_freq = 451.0f; },
         {}},
        {"a system not in use",
         [](personality& p) { sys_tx(p.sys_freq_table[5], 1) = 451.0f; },
         {}},
    };
    // The complete lists are compared, so an extra line fails as surely as a missing one.
    for (const row& r : rows) EXPECT_EQ(after_edit(r.edit), r.expected) << r.what;
}

TEST(personality_differences, FrequenciesTheFormatShowsAlikeGetTheirDigits) {
    // Floats near 450 lie about 0.00003 apart, so this is the very next value above 450. With four
    // decimals both sides would read 450.0000, and a fifth is needed to tell them apart.
    const line_list got =
        after_edit([](personality& p) { p.chan[1].convent.tx_freq = 450.00003f; });
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], "channel 1 Transmit Frequency: 450.00000 -> 450.00003");
}

TEST(personality_differences, APersonalityEqualsItselfAndACopyOfItself) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::mt19937 rng(seed);
        personality a;
        random_personality(rng, a);
        const personality b = a;
        // The seed is printed on failure, and it alone is enough to produce the same personality
        // again.
        EXPECT_TRUE(personality_differences(a, b).empty()) << seed;
    }
}

// ---- What a byte means ----

class image_address_meaning_test : public ::testing::Test {
  protected:
    void SetUp() override {
        personality p;
        base_personality(p);
        // A fatal failure here keeps the test body from running, so no test reads an image that
        // was not built.
        ASSERT_EQ(image_build(p, image), image_build_result::built);
    }
    unsigned char image[e2_size];
};

TEST_F(image_address_meaning_test, EveryRegionByItsName) {
    using namespace eeprom_layout;
    // The base has three programmed channels, so the repeater table follows the third record.
    const int table = table_start_for(3);
    struct row {
        int address;
        const char* meaning;
    };
    // A system takes 144 bytes in the table: 24 repeaters of six bytes, three to transmit and then
    // three to receive. Offset 6 * 4 + 5 is thus the last byte of repeater 5's receive frequency,
    // and 143 that of repeater 24. Byte 144 is already unused, because the base's only trunked
    // channel names system 1.
    const row rows[] = {
        {0, "header, fixed byte"},
        {2, "Time out timer"},
        {4, "number of channels"},
        {5, "Channel monitoring"},
        {7, "Scanner dwell time"},
        {10, "repeater table start"},
        {11, "repeater table start"},
        {12, "reference divider"},
        {15, "reference divider"},
        {19, "LTR handshake window"},
        {21, "LTR scan time"},
        {22, "PLL lock time"},
        {28, "header, fixed byte"},
        {29, "header, unused"},
        {47, "header, unused"},
        {record_address(1),
         "channel 1 Include in scan list?, Busy channel lock-out, Sub audible "
         "encoding, Sub audible decoding"},
        {record_address(1) + 2, "channel 1 Encoder code or freq."},
        {record_address(1) + 8, "channel 1 Transmit Frequency"},
        {record_address(1) + 13, "channel 1 Receive Frequency"},
        {record_address(1) + 15, "channel 1 unused"},
        {record_address(2) + 1, "channel 2 LTR ID code"},
        {record_address(2) + 6, "channel 2 System number"},
        {record_address(2) + 9, "channel 2 unused"},
        {record_address(3) + 5, "channel 3 Decoder code or freq."},
        {table, "system 1 1T"},
        {table + 3, "system 1 1R"},
        {table + 6 * 4 + 5, "system 1 5R"},
        {table + 143, "system 1 24R"},
        {table + 144, "unused"},
        {2047, "unused"},
        {-1, "outside the image"},
        {e2_size, "outside the image"},
    };
    for (const row& r : rows)
        EXPECT_EQ(image_address_meaning(image, r.address), r.meaning) << r.address;
}

TEST_F(image_address_meaning_test, TheTableReachesTheLargestSystemNamedOnly) {
    using namespace eeprom_layout;
    const int table = table_start_for(3);
    // The extent of the table comes from the system numbers in the channel records. Naming system
    // 3 stretches it to 3 * 144 = 432 bytes, although systems 2 and 3 were not in use when the
    // image was built.
    image[record_address(2) + sys_num_offset] = 3;
    EXPECT_EQ(image_address_meaning(image, table + 2 * 144 + 1), "system 3 1T");
    EXPECT_EQ(image_address_meaning(image, table + 3 * 144), "unused");
    // With 0 in the only trunked record no system is named, so even the first byte of the table
    // counts as unused.
    image[record_address(2) + sys_num_offset] = 0;
    EXPECT_EQ(image_address_meaning(image, table), "unused");
}

TEST_F(image_address_meaning_test, AnImpossibleHeaderNamesNothingOutsideTheImage) {
    image[eeprom_layout::channel_count_address] = 255;  // records would run past the end
    for (int a = 0; a < e2_size; ++a) EXPECT_FALSE(image_address_meaning(image, a).empty());
    // Records are 16 bytes long and start at 48. Channel 125 begins at 48 + 124 * 16 = 2032, so
    // the image's last byte is offset 15 of its record, which holds no field.
    EXPECT_EQ(image_address_meaning(image, 2047), "channel 125 unused");
    // The count is put back first, so that the table start is the only impossible value in what
    // follows.
    image[eeprom_layout::channel_count_address] = 3;
    image[eeprom_layout::table_start_address] = 0xFF;
    image[eeprom_layout::table_start_address + 1] = 0xFF;
    EXPECT_EQ(image_address_meaning(image, 2000), "unused");
}

// A channel of the given kind, picked at random; 0 when there is none.
int pick_channel(const personality& p, std::mt19937& rng, char mode) {
    std::vector<int> found;
    for (int ch = 1; ch <= num_channels; ++ch)
        if (p.mode_array[ch] == mode) found.push_back(ch);
    // This must come before the modulo, which is undefined for a size of zero. Channels count from
    // 1, so 0 cannot be mistaken for one.
    if (found.empty()) return 0;
    return found[rng() % found.size()];
}

// The byte meanings and the personality lines agree: one field changed on
// a random personality changes only bytes whose meaning names that field
// of that channel or system.
TEST(image_address_meaning, TheBytesOfOneEditAreNamedAsItsLine) {
    struct edit {
        const char* label;  // as in the line and in the meaning
        // Changes one field in place. It returns false, with nothing changed, when the personality
        // has no channel of the kind it needs.
        bool (*apply)(personality& p, std::mt19937&);
    };
    const edit edits[] = {
        {"Transmit Frequency",
         [](personality& p, std::mt19937& rng) {
             const int ch = pick_channel(p, rng, 'C');
             if (ch == 0) return false;
             float& f = p.chan[ch].convent.tx_freq;
             // The result always differs from the old value: 451.0 moves up to 451.0125, and
             // anything outside the range, such as 0, becomes 450.0.
             f = f > 400.0f && f < 540.0f ? f + 0.0125f : 450.0f;
             return true;
         }},
        {"Busy channel lock-out",
         [](personality& p, std::mt19937& rng) {
             const int ch = pick_channel(p, rng, 'C');
             if (ch == 0) return false;
             p.chan[ch].convent.busy_lockout ^= 1;
             return true;
         }},
        {"LTR ID code",
         [](personality& p, std::mt19937& rng) {
             const int ch = pick_channel(p, rng, 'T');
             if (ch == 0) return false;
             // The code goes up by one and stays below 250, so 249 becomes 0.
             p.chan[ch].ltr.ltr_id = (p.chan[ch].ltr.ltr_id + 1) % 250;
             return true;
         }},
        {"Area Bit",
         [](personality& p, std::mt19937& rng) {
             const int ch = pick_channel(p, rng, 'T');
             if (ch == 0) return false;
             p.chan[ch].ltr.area ^= 1;
             return true;
         }},
        {"Time out timer",
         [](personality& p, std::mt19937&) {
             // 60 goes round to 10, and other values rise by ten, such as 30 to 40.
             p.time_out_time = p.time_out_time == 60 ? 10 : p.time_out_time + 10;
             return true;
         }},
    };
    int checked = 0;
    for (unsigned seed = 1; seed <= 60; ++seed) {
        for (const edit& e : edits) {
            // Seeding again for each edit gives all the edits of one seed the same starting
            // personality. The channel is then picked from the numbers that follow in the same
            // sequence.
            std::mt19937 rng(seed);
            personality p;
            random_personality(rng, p);
            unsigned char before[e2_size], after[e2_size];
            ASSERT_EQ(image_build(p, before), image_build_result::built);
            // The edit works on p itself, so the old state has to be copied, and its image built,
            // before it runs.
            const personality a = p;
            if (!e.apply(p, rng)) continue;
            ASSERT_EQ(image_build(p, after), image_build_result::built);
            const personality& b = p;
            const auto d = personality_differences(a, b);
            // The subject of the first line is read next, so the test must stop here if there is
            // no line.
            ASSERT_EQ(d.size(), 1u) << seed << " " << e.label;
            ASSERT_NE(d[0].subject.find(e.label), std::string::npos) << d[0].subject;
            // For "channel 7 Area Bit" the prefix is "channel 7 ". For the time-out timer it is
            // empty and matches any meaning, which leaves the label to do the checking.
            const std::string prefix = d[0].subject.substr(0, d[0].subject.find(e.label));
            int changed = 0;
            for (int address = 0; address < e2_size; ++address) {
                if (before[address] == after[address]) continue;
                ++changed;
                // The old image serves to name the bytes, as none of these edits touches the
                // channel count, the table start or a system number.
                const std::string meaning = image_address_meaning(before, address);
                EXPECT_EQ(meaning.rfind(prefix, 0), 0u) << meaning << " for " << d[0].subject;
                // The label is searched for rather than compared, because one byte can hold
                // several fields; the first byte of a conventional record names four.
                EXPECT_NE(meaning.find(e.label), std::string::npos)
                    << meaning << " for " << d[0].subject;
            }
            // Without this, an edit that never reached the image would pass, since the loop would
            // have compared no names.
            EXPECT_GT(changed, 0) << d[0].subject;
            ++checked;
        }
    }
    // Five edits on 60 seeds give at most 300 checks. The lower bound makes sure that skipped
    // edits do not leave the test nearly empty.
    EXPECT_GT(checked, 150);
}

}  // namespace
