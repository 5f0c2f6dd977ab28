/*
 * Builds personalities into the EEPROM image and checks the result byte by byte at fixed
 * addresses. The layout relied on is a header from address 0, 16-byte channel records from 48 and,
 * when the run of channels holds a trunked one, a repeater table of 144 bytes per system right
 * behind the last record. Bytes that nothing writes must read 0xFF, so many tests also check where
 * the data ends. Each test fills p, calls build() and reads img; the build also rounds values
 * inside p, so p is an output as well as an input.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "encoding/eeprom_image.h"
#include "files/data_file.h"
#include "support/image_fixture.h"

namespace {

using bytes = std::vector<unsigned char>;

class ImageWriter : public image_test {
  protected:
    // The build of p into img: 0 built, 1 the repeater table does not fit.
    int build() { return image_build(p, img) == image_build_result::built ? 0 : 1; }
    // Does no range check: address + count must not pass e2_size.
    bytes at(int address, int count) const { return bytes(img + address, img + address + count); }
    // Every byte from address up to the end is erased.
    ::testing::AssertionResult erased_from(int address) const {
        for (int a = address; a < e2_size; ++a)
            if (img[a] != 0xFF)
                return ::testing::AssertionFailure()
                       << "address " << a << " holds " << static_cast<int>(img[a]);
        return ::testing::AssertionSuccess();
    }
    void conventional(int ch) {
        p.mode_array[ch] = 'C';
        p.chan[ch].convent = plain_conventional();
    }
    // Stores sys_num without marking that system used; use_systems() does that separately.
    void trunked(int ch, int sys_num) {
        p.mode_array[ch] = 'T';
        p.chan[ch].ltr = ltr_type{};
        p.chan[ch].ltr.sys_num = sys_num;
    }
    // Marks systems 1 to n without a gap, because the run of used systems ends at the first unused
    // one. All repeaters get in-band pairs, so no word of the table comes out empty.
    void use_systems(int n) {
        for (int s = 1; s <= n; ++s) {
            p.sys_freq_table[s].sys_used = 1;
            for (int k = 1; k <= num_repeaters; ++k) {
                sys_tx(p.sys_freq_table[s], k) = 460.0f;
                sys_rx(p.sys_freq_table[s], k) = 465.0f;
            }
        }
    }

    personality p;
    // Has no initial value, so the 0xFF bytes the tests look for must come from the build itself.
    unsigned char img[e2_size];
};

// Several bytes follow from the start-up defaults: byte 2 is the time-out 60 / 10 = 6, byte 19 the
// handshake 57 (0x39), byte 21 the scan time 5 and byte 22 the lock time 10. Byte 4 counts no
// channels, and 0xFF 0xFF at 10 means there is no repeater table.
const bytes default_header = {0xC5, 0x01, 0x06, 0xB1, 0x00, 0xC0, 0x01, 0x26, 0x01, 0xFF,
                              0xFF, 0xFF, 0x08, 0x01, 0x0A, 0x01, 0x12, 0x00, 0x56, 0x39,
                              0x00, 0x05, 0x0A, 0x0A, 0x00, 0x00, 0x00, 0xFF, 0x08};

TEST_F(ImageWriter, DefaultPersonalityGivesTheFixedHeaderAndNothingElse) {
    EXPECT_EQ(build(), 0);
    EXPECT_EQ(at(0, 29), default_header);
    EXPECT_TRUE(erased_from(29));
}

TEST_F(ImageWriter, ConventionalChannelWorkedExample) {
    conv_type& c = p.chan[1].convent;
    conventional(1);
    c.rx_freq = 450.0125f;
    c.sel_call_enc = 1;
    c.ch_enc = 100.0f;
    c.busy_lockout = 1;
    c.rf_pwr = 1;
    ASSERT_EQ(build(), 0);
    // Byte 4 of the header is the number of channel records.
    EXPECT_EQ(img[4], 1);
    // The first byte is 0x40 for busy lockout plus 0x08 for a CTCSS encode tone. Three tone bytes
    // each follow for encode and decode; decode is off and stays 0xFF. Bytes 8-10 are the transmit
    // word, 450.0000 MHz from plain_conventional(), and bytes 11-13 the receive word for 450.0125
    // MHz.
    EXPECT_EQ(at(48, 16), (bytes{0x48, 0x00, 0x71, 0x02, 0xFF, 0xFF, 0xFF, 0x00, 0x02, 0x32, 0x40,
                                 0x01, 0xF6, 0x52, 0x00, 0x00}));
    EXPECT_EQ(at(10, 2), (bytes{0xFF, 0xFF}));
    EXPECT_TRUE(erased_from(64));
}

TEST_F(ImageWriter, ConventionalFlagsToneWordsAndNarrowing) {
    // In the first byte scan gives 0x80 and busy 0x40; encode type 1 or 2 adds 0x08 or 0x10,
    // decode type 1 or 2 adds 0x01 or 0x02. All of these with DPL both ways make 0xD2. In the
    // eighth byte call gives 0x80, tot 0x20 and a power of zero 0x40, above the three group bits:
    // group 9 keeps 9 & 7 = 1. Tone type 0 leaves its word 0xFF, while a selected tone without a
    // usable value writes zeros.
    struct Case {
        const char* what;
        int scan, busy, call, pwr, tot, group;
        int enc_type;
        float enc;
        int dec_type;
        float dec;
        bytes first_eight;
    };
    // clang-format off
    const Case cases[] = {
        // what                                       scan busy call pwr tot grp  enc type, tone  dec type, tone
        {"every flag, DPL both ways",                 1,  1,  1,  0,  1,  7,  2, 23.0f,  2, 23.0f,
         {0xD2, 0x13, 0x38, 0x76, 0x13, 0x38, 0x76, 0xE7}},
        {"scan group 9 keeps its low three bits",     0,  0,  0,  1,  0,  9,  0, 0.0f,   0, 0.0f,
         {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
        {"CTCSS tone 0.0 is an empty word",           0,  0,  0,  1,  0,  0,  1, 0.0f,   1, 0.0f,
         {0x09, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {"a DPL value that is no code",               0,  0,  0,  1,  0,  0,  2, 24.0f,  0, 0.0f,
         {0x10, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00}},
        {"flags are any non-zero value",              5, -1,  2,  7,  3,  0,  0, 0.0f,   0, 0.0f,
         {0xC0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xA0}},
    };
    // clang-format on
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        conventional(1);
        conv_type& c = p.chan[1].convent;
        c.scan_list_enb = k.scan;
        c.busy_lockout = k.busy;
        c.call_light = k.call;
        c.rf_pwr = k.pwr;
        c.tot_status = k.tot;
        c.scan_group_num = k.group;
        c.sel_call_enc = k.enc_type;
        c.ch_enc = k.enc;
        c.sel_call_dec = k.dec_type;
        c.ch_dec = k.dec;
        ASSERT_EQ(build(), 0);
        EXPECT_EQ(at(48, 8), k.first_eight);
    }
}

TEST_F(ImageWriter, FrequenciesOutsideTheBandAreEmptyWords) {
    for (float f : {0.0f, 349.0f, 551.0f}) {
        SCOPED_TRACE(f);
        conventional(1);
        p.chan[1].convent.tx_freq = f;
        p.chan[1].convent.rx_freq = f;
        ASSERT_EQ(build(), 0);
        // Both words are zeroed, yet the build still succeeds: an out-of-band frequency is not an
        // error.
        EXPECT_EQ(at(56, 6), bytes(6, 0x00));
    }
}

TEST_F(ImageWriter, TrunkedRecords) {
    // The first byte is 0x1B with no flag set; scanner and interconnect add 0xC0 to give 0xDB. In
    // the third byte area bit 0 sits above the home channel: 0x80 + 99 = 0xE3. As in a
    // conventional record, zero rf_pwr sets a bit, so the record without flags needs rf_pwr = 1 to
    // end in 0x00.
    struct Case {
        const char* what;
        ltr_type t;
        bytes record;
    };
    ltr_type every_flag{};
    every_flag.scanner = 1;
    every_flag.interconnect = 1;
    every_flag.ltr_id = 249;
    every_flag.home_chan = 99;
    every_flag.area = 1;
    every_flag.pri_rx_id = 17;
    every_flag.blk_dec_low_id = 3;
    every_flag.blk_dec_hi_id = 200;
    every_flag.sys_num = 1;
    every_flag.call_led = 1;
    every_flag.rf_pwr = 0;
    every_flag.time_out_timer = 1;
    every_flag.id_transp_enb = 1;
    every_flag.scan_group = 7;
    every_flag.ext_option = 1;  // no bit in the image
    ltr_type no_flag{};
    no_flag.rf_pwr = 1;
    no_flag.area = 2;  // only bit 0 of the area counts
    const bytes erased_tail(8, 0xFF);
    const Case cases[] = {
        {"every flag", every_flag, {0xDB, 0xF9, 0xE3, 0x11, 0x03, 0xC8, 0x01, 0xF7}},
        {"no flag, high power", no_flag, {0x1B, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    };
    use_systems(1);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        p.mode_array[1] = 'T';
        p.chan[1].ltr = k.t;
        ASSERT_EQ(build(), 0);
        EXPECT_EQ(at(48, 8), k.record);
        // A trunked record fills only half of its 16-byte place; the next record still starts 16
        // bytes on.
        EXPECT_EQ(at(56, 8), erased_tail);
        EXPECT_EQ(at(10, 2), (bytes{0x40, 0x00}));
    }
}

TEST_F(ImageWriter, ChannelRunStopsAtTheFirstUnprogrammedChannel) {
    for (int ch : {1, 2, 3, 5}) conventional(ch);
    ASSERT_EQ(build(), 0);
    // Channel 5 lies behind the gap at 4, so three records are written and the data ends at 48 + 3
    // * 16 = 96.
    EXPECT_EQ(img[4], 3);
    EXPECT_TRUE(erased_from(96));
}

TEST_F(ImageWriter, FiftyChannelsEndAtAddress847) {
    for (int ch = 1; ch <= num_channels; ++ch) conventional(ch);
    ASSERT_EQ(build(), 0);
    EXPECT_EQ(img[4], 50);
    // The last record covers 832 to 847, since 48 + 50 * 16 = 848, and a conventional record ends
    // in two zero bytes.
    EXPECT_EQ(at(846, 2), (bytes{0x00, 0x00}));
    EXPECT_TRUE(erased_from(848));
}

TEST_F(ImageWriter, SystemsWithoutTrunkedChannelsAreNotWritten) {
    conventional(1);
    use_systems(3);
    ASSERT_EQ(build(), 0);
    EXPECT_EQ(at(10, 2), (bytes{0xFF, 0xFF}));
    EXPECT_TRUE(erased_from(64));
    // Leaving the systems out of the image must not remove them from the personality.
    EXPECT_EQ(p.sys_freq_table[1].t1, 460.0f);
}

TEST_F(ImageWriter, RepeaterTableHoldsTheUsedRunWhateverTheChannelsName) {
    // Names system 5 although only 1 to 3 are used: the table's length comes from the used run,
    // not from sys_num.
    trunked(1, 5);
    use_systems(3);
    sys_tx(p.sys_freq_table[2], 24) = 450.0f;
    sys_rx(p.sys_freq_table[2], 24) = 450.0125f;
    ASSERT_EQ(build(), 0);
    const int start = 64;
    // The table's start address, low byte first: 0x0040 is 64, right after the single channel
    // record.
    EXPECT_EQ(at(10, 2), (bytes{0x40, 0x00}));
    // System 2, repeater 24: the last six bytes of its 144.
    EXPECT_EQ(at(start + 144 + 138, 6), (bytes{0x02, 0x32, 0x40, 0x01, 0xF6, 0x52}));
    EXPECT_TRUE(erased_from(start + 3 * 144));
}

TEST_F(ImageWriter, SizeLimit) {
    // The data needs 48 + 16 * channels + 144 * systems bytes. With 7 channels and 13 systems that
    // is 2032 and fits; with 8 channels it is 2048 and is refused. A refused build still writes
    // the whole systems that fit, so table_end is then 176 + 12 * 144 = 1904.
    struct Case {
        int channels, systems, result, table_end;
    };
    const Case cases[] = {
        {7, 13, 0, 2032}, {16, 12, 0, 2032}, {50, 8, 0, 2000}, {1, 13, 0, 1936},
        {8, 13, 1, 1904}, {50, 9, 1, 2000},  {1, 14, 1, 1936},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.channels << " channels, " << k.systems << " systems");
        // Needed because later cases have fewer channels and systems, and those of the case before
        // would still count.
        personality_clear(p);
        trunked(1, 1);
        for (int ch = 2; ch <= k.channels; ++ch) conventional(ch);
        use_systems(k.systems);
        EXPECT_EQ(build(), k.result);
        // The build every image that leaves the program goes through, with
        // its message and its dump.
        keys({'x'});
        // Removes the dump of an earlier case, which would otherwise hide that a refused build
        // writes none.
        std::remove("eeprom.dum");
        EXPECT_EQ(build_image(p, img), k.result);
        EXPECT_TRUE(erased_from(k.table_end));
        EXPECT_NE(img[k.table_end - 1], 0xFF);
        // The queued key tells the outcomes apart: the error message waits for it and uses it up,
        // while a successful build leaves it in the queue.
        if (k.result == 1) {
            EXPECT_EQ(help_line(), "EEPROM size exceeded. Reduce number of channels or systems");
            EXPECT_EQ(backend.keys_left(), 0u);
            EXPECT_EQ(file_text("eeprom.dum"), "");
        } else {
            EXPECT_EQ(backend.keys_left(), 1u);
            EXPECT_EQ(file_text("eeprom.dum").size(), 2048u * 18u);
        }
        backend = scripted_backend{};
    }
}

TEST_F(ImageWriter, QuantizesFrequenciesAndCtcssButNotDpl) {
    conventional(1);
    conv_type& c = p.chan[1].convent;
    // Each frequency lies a few kHz off the grid, and the build writes the rounded value back into
    // p.
    c.tx_freq = 450.004f;
    c.rx_freq = 451.002f;
    c.sel_call_enc = 1;
    c.ch_enc = 67.0f;
    c.sel_call_dec = 2;
    c.ch_dec = 23.0f;
    trunked(2, 1);
    use_systems(1);
    p.sys_freq_table[1].t3 = 460.003f;
    ASSERT_EQ(build(), 0);
    EXPECT_EQ(c.tx_freq, 450.0f);
    EXPECT_EQ(c.rx_freq, 451.0f);
    EXPECT_EQ(c.ch_enc, 66.98821f);
    EXPECT_EQ(c.ch_dec, 23.0f);
    EXPECT_EQ(p.sys_freq_table[1].t3, 460.0f);

    // Building the already rounded personality again must give the same bytes, so repeated builds
    // do not drift.
    const image_bytes first = std::to_array(img);
    ASSERT_EQ(build(), 0);
    EXPECT_EQ(std::to_array(img), first);
}

TEST_F(ImageWriter, RadioWideSettings) {
    // The time-out is stored in tens, 30 giving 3. Any non-zero monitor value turns header byte 5
    // from 0x80 into 0xC0. Dwell is counted in steps of about 0.131: 0.524 gives 4 and 10.0 gives
    // 76 (0x4C). A handshake of 1248 is 0x4E0 and keeps 0xE0.
    struct Case {
        int tot, mon;
        float dwell;
        int handshake, scan, pll;
        bytes header_2_to_7;
        bytes header_19_to_22;
    };
    // clang-format off
    const Case cases[] = {
        // tot mon dwell  handshake scan pll  header bytes 2..7                    bytes 19..22
        {0,    0, 0.131f,    0,      0,   0, {0x00, 0xB1, 0x00, 0x80, 0x01, 0x01}, {0x00, 0x00, 0x00, 0x00}},
        {30,   7, 0.524f,  255,    255, 255, {0x03, 0xB1, 0x00, 0xC0, 0x01, 0x04}, {0xFF, 0x00, 0xFF, 0xFF}},
        // Step counts beyond a byte keep their low 8 bits.
        {60,   1, 10.0f,  1248,    256, 300, {0x06, 0xB1, 0x00, 0xC0, 0x01, 0x4C}, {0xE0, 0x00, 0x00, 0x2C}},
    };
    // clang-format on
    for (const Case& k : cases) {
        SCOPED_TRACE(k.tot);
        p.time_out_time = k.tot;
        p.en_chan_mon = k.mon;
        p.scan_dwell_time = k.dwell;
        p.ltr_handshake = k.handshake;
        p.ltr_scan_time = k.scan;
        p.pll_lock_time = k.pll;
        ASSERT_EQ(build(), 0);
        EXPECT_EQ(at(2, 6), k.header_2_to_7);
        EXPECT_EQ(at(19, 4), k.header_19_to_22);
    }
}

}  // namespace
