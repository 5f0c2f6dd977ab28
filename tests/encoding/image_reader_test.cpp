/*
 * Checks the way from an EEPROM image back to a personality: what each byte decodes to, which
 * images are refused, and that building, loading and building again gives the same bytes. Most
 * tests lay out a default image, patch the channel count, the table start and the records by hand,
 * then load it over a personality that already holds other values, so that anything the load fails
 * to reset shows up. The fixture's load() checks the image before decoding it, while load_image is
 * used where the message, the beep and the key wait matter too. Both work on the one personality
 * and the one image buffer that the helpers share.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "encoding/eeprom_image.h"
#include "encoding/synth_frequency.h"
#include "encoding/tone_encoding.h"
#include "files/data_file.h"  // the load every image goes through, with its words
#include "support/image_fixture.h"
#include "support/random_personality.h"

namespace {

using bytes = std::vector<unsigned char>;

class ImageReader : public image_test {
  protected:
    // An image as the writer lays it out: the default header, then records.
    void default_image() {
        // A failed ASSERT in this helper leaves only the helper, not the test that called it.
        personality fresh;
        ASSERT_EQ(image_build(fresh, img), image_build_result::built);
    }
    // Copies without a bounds check, so address plus length must stay within e2_size. Records
    // start at 48 and stand 16 bytes apart.
    void put(int address, const bytes& b) { std::memcpy(img + address, b.data(), b.size()); }
    void set_count(int n) { img[4] = static_cast<unsigned char>(n); }
    void set_table_start(int a) {
        // Low byte first: a start of 64 is stored as 40 00.
        img[10] = static_cast<unsigned char>(a & 0xFF);
        img[11] = static_cast<unsigned char>(a >> 8);
    }
    // A trunked record naming system s; the rest of its bytes zero.
    static bytes trunked_record(int s) {
        // The system number sits at offset 6 of the record, the byte that the refusal cases patch
        // as 48 + 6.
        return {0x1B, 0, 0, 0, 0, 0, static_cast<unsigned char>(s), 0};
    }
    // A personality that a refused image must leave alone.
    static void busy_personality(personality& q) {
        std::mt19937 rng(7);
        random_personality(rng, q);
        // No channel stays unprogrammed, so a refused load that cleared even one of them would be
        // noticed.
        for (int ch = 1; ch <= num_channels; ++ch)
            if (q.mode_array[ch] == 'U') {
                q.mode_array[ch] = 'C';
                q.chan[ch].convent = plain_conventional();
            }
        q.sys_freq_table[42].sys_used = 1;
        q.ltr_inv = 1;
    }
    // The load of img into p: 0 decoded, 1 refused (p unchanged).
    int load() {
        // The check has to come first: image_decode writes straight into p, and a refused image
        // must leave p as it was.
        if (!image_problems(img).empty()) return 1;
        image_decode(img, p);
        return 0;
    }
    // The build of p into img: 0 built, 1 the table does not fit.
    int build() { return image_build(p, img) == image_build_result::built ? 0 : 1; }

    personality p;
    unsigned char img[e2_size];
};

TEST_F(ImageReader, DefaultImageRestoresTheRadioWideSettings) {
    p.time_out_time = 30;
    p.scan_dwell_time = 1.31f;
    p.en_chan_mon = 0;
    p.pll_lock_time = 200;
    p.ltr_scan_time = 1;
    p.ltr_handshake = 2;
    p.ltr_inv = 1;
    ASSERT_EQ(build(), 0);
    // Wipes the settings after the build, so the values expected below can only come from the
    // image.
    personality_clear(p);
    p.ltr_inv = 1;
    ASSERT_EQ(load(), 0);
    EXPECT_EQ(p.time_out_time, 30);
    // The dwell time comes back as a whole number of 0.131 s steps, here ten. The expected value
    // is worked out in double and then narrowed, because the comparison is exact.
    EXPECT_EQ(p.scan_dwell_time, static_cast<float>(10 * 0.131));
    EXPECT_EQ(p.en_chan_mon, 0);
    EXPECT_EQ(p.pll_lock_time, 200);
    EXPECT_EQ(p.ltr_scan_time, 1);
    EXPECT_EQ(p.ltr_handshake, 2);
    EXPECT_EQ(p.ltr_inv, 1);  // the image has no bit for it
    // Monitoring was off in the image just loaded; with this value in byte 5 it must read as on.
    img[5] = 0xC0;
    ASSERT_EQ(load(), 0);
    EXPECT_EQ(p.en_chan_mon, 1);
}

TEST_F(ImageReader, ConventionalRecord) {
    default_image();
    set_count(1);
    // Encode DPL 023, decode none, busy lock-out, low power, group 5.
    put(48, {0x50, 0x13, 0x38, 0x76, 0xFF, 0xFF, 0xFF, 0x45, 0x02, 0x32, 0x40, 0x01, 0xF6, 0x52,
             0x00, 0x00});
    // Leftovers the load must clear: the record has no decoding, so ch_dec has to drop to 0, and
    // ext_opt_a must become 0 too.
    p.chan[1].convent.ch_dec = 77.0f;
    p.chan[1].convent.ext_opt_a = 1;
    ASSERT_EQ(load(), 0);
    const conv_type& c = p.chan[1].convent;
    EXPECT_EQ(p.mode_array[1], 'C');
    EXPECT_EQ(c.sel_call_enc, 2);
    // The digits of the DPL code are kept as a decimal number, so 023 is 23.0 and not its octal
    // value 19.
    EXPECT_EQ(c.ch_enc, 23.0f);
    EXPECT_EQ(c.sel_call_dec, 0);
    EXPECT_EQ(c.ch_dec, 0.0f);
    EXPECT_EQ(c.busy_lockout, 1);
    EXPECT_EQ(c.scan_list_enb, 0);
    EXPECT_EQ(c.rf_pwr, 0);
    EXPECT_EQ(c.scan_group_num, 5);
    // The transmit word is at offsets 8 to 10 of the record and the receive word at 11 to 13,
    // three bytes each.
    EXPECT_EQ(c.tx_freq, 450.0f);
    EXPECT_EQ(c.rx_freq, 450.0125f);
    EXPECT_EQ(c.ext_opt_a, 0);
}

TEST_F(ImageReader, TrunkedRecordWithEveryFlag) {
    default_image();
    set_count(1);
    // 64 is 48 + 16, directly behind the single record.
    set_table_start(64);
    // Offset 2 holds two fields: E3 is 227, or 128 + 99, which gives area 1 from the top bit and
    // home repeater 99 from the other seven.
    put(48, {0xDB, 0xF9, 0xE3, 0x11, 0x03, 0xC8, 0x01, 0xF7});
    p.chan[1].ltr.ext_option = 1;
    ASSERT_EQ(load(), 0);
    const ltr_type& t = p.chan[1].ltr;
    EXPECT_EQ(p.mode_array[1], 'T');
    // Both lists must keep the same order, since the values are matched by position alone.
    const int got[] = {t.scanner,   t.interconnect,   t.ltr_id,        t.home_chan,  t.area,
                       t.pri_rx_id, t.blk_dec_low_id, t.blk_dec_hi_id, t.sys_num,    t.call_led,
                       t.rf_pwr,    t.time_out_timer, t.id_transp_enb, t.scan_group, t.ext_option};
    const int want[] = {1, 1, 249, 99, 1, 17, 3, 200, 1, 1, 0, 1, 1, 7, 0};
    EXPECT_EQ(std::vector<int>(std::begin(got), std::end(got)),
              std::vector<int>(std::begin(want), std::end(want)));
}

TEST_F(ImageReader, SystemsUpToTheLargestNamedAreDecoded) {
    struct Case {
        const char* what;
        // One trunked record is made for each entry. Naming 3 and 1 brings in system 2 as well,
        // because the table runs without gaps from system 1 to the largest one named.
        std::vector<int> named;
        int largest;
    };
    const Case cases[] = {
        {"systems 3 and 1 named, table of one", {3, 1}, 3},
        {"only system 0 named", {0, 0}, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        default_image();
        const int n = static_cast<int>(k.named.size());
        set_count(n);
        // The table follows the last record: two records put it at 80.
        set_table_start(48 + 16 * n);
        for (int i = 0; i < n; ++i) put(48 + 16 * i, trunked_record(k.named[i]));
        // System 1, repeater 1 only: the rest of the table is erased.
        put(48 + 16 * n, {0x02, 0x32, 0x40, 0x01, 0xF6, 0x52});
        // Marks all systems as used and gives them a frequency, so the load has to reset those
        // past the largest named one.
        for (int s = 1; s <= num_systems; ++s) {
            p.sys_freq_table[s].sys_used = 1;
            p.sys_freq_table[s].t5 = 460.0f;
        }
        ASSERT_EQ(load(), 0);
        for (int s = 1; s <= num_systems; ++s) {
            SCOPED_TRACE(s);
            EXPECT_EQ(p.sys_freq_table[s].sys_used, s <= k.largest ? 1 : 0);
            EXPECT_EQ(p.sys_freq_table[s].t5, 0.0f);
        }
        // When only system 0 is named no table is decoded, so there are no frequencies to compare.
        if (k.largest > 0) {
            EXPECT_EQ(p.sys_freq_table[1].t1, 450.0f);
            EXPECT_EQ(p.sys_freq_table[1].r1, 450.0125f);
        }
    }
}

TEST_F(ImageReader, SystemsPastTheImageEndAreRefused) {
    // One channel naming system 99: its repeaters would start at 14176, so
    // the load refuses the file whole instead of reading them as 0.0.
    personality& live = p;
    default_image();
    set_count(1);
    set_table_start(64);
    put(48, trunked_record(99));
    std::memset(img + 64, 0x00, e2_size - 64);
    // A system takes 144 bytes, 24 repeaters with two 3-byte words each. Thirteen fit from 64 up
    // to 1936, and the 112 bytes left are too few for a fourteenth.
    put(64 + 144 * 13, {0x02, 0x32, 0x40});  // would be system 14 if the table went on
    live.sys_freq_table[99].t1 = 460.0f;
    keys({'x'});
    EXPECT_EQ(load_image(img, live), 1);
    EXPECT_EQ(help_line(), "This image's repeaters run past its end; nothing was changed");
    EXPECT_EQ(live.sys_freq_table[99].t1, 460.0f);
    EXPECT_EQ(live.sys_freq_table[14].sys_used, 0);
    // A table start of FFFF puts every repeater past the end.
    set_table_start(0xFFFF);
    // System 1 is the smallest that needs repeaters, so the refusal can come only from the table
    // start.
    put(48, trunked_record(1));
    keys({'x'});
    EXPECT_EQ(load_image(img, live), 1);
    EXPECT_EQ(live.sys_freq_table[1].sys_used, 0);
    // The largest system whose repeaters end at the image's last byte loads.
    set_table_start(2048 - 144 * 13);
    // The start is 176, and thirteen systems of 144 bytes fill 176 to 2047 exactly.
    put(48, trunked_record(13));
    keys({'x'});
    EXPECT_EQ(load_image(img, live), 0);
    EXPECT_EQ(live.sys_freq_table[13].sys_used, 1);
}

TEST_F(ImageReader, RefusedImagesChangeNothing) {
    struct Case {
        const char* what;
        // A negative address stands for the whole image, which is then filled with the value.
        int address;
        unsigned char value;
        const char* message;
    };
    personality& live = p;
    const Case cases[] = {
        {"reference byte 12", 12, 0x09, "Reference frequency in software does not match input!!!"},
        {"reference byte 15", 15, 0x00, "Reference frequency in software does not match input!!!"},
        {"erased radio", -1, 0xFF, "Reference frequency in software does not match input!!!"},
        {"51 channels", 4, 51, "This image holds more than 50 channels; nothing was changed"},
        {"system 100", 48 + 6, 100,
         "This image names a trunked system above 99; nothing was changed"},
        {"system 99's repeaters past the end", 48 + 6, 99,
         "This image's repeaters run past its end; nothing was changed"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Each case starts from an image with one channel on system 1 and then spoils it in one
        // way, so the message can be tied to that change.
        default_image();
        set_count(1);
        set_table_start(64);
        put(48, trunked_record(1));
        if (k.address < 0)
            std::memset(img, k.value, e2_size);
        else
            img[k.address] = k.value;
        const bytes image(img, img + e2_size);
        busy_personality(live);
        const personality before = live;
        clock.tones.clear();
        // The refusal must take exactly one key: 'x' is read and 'y' has to remain.
        keys({'x', 'y'});
        EXPECT_EQ(load_image(img, live), 1);
        EXPECT_EQ(help_line(), k.message);
        EXPECT_EQ(backend.keys_left(), 1u);
        ASSERT_EQ(clock.tones.size(), 1u);
        EXPECT_EQ(clock.tones[0].hz, 1000);
        EXPECT_EQ(clock.tones[0].ms, 500);
        EXPECT_TRUE(same_personality(live, before));
        EXPECT_EQ(bytes(img, img + e2_size), image);
        // Drops the unread 'y', which would otherwise be counted in the next case.
        backend = scripted_backend{};
    }
}

TEST_F(ImageReader, ALoadReplacesTheWholePersonality) {
    // Ten channels and four systems in memory, a five-channel file naming system 2.
    for (int ch = 1; ch <= 10; ++ch) {
        p.mode_array[ch] = 'C';
        p.chan[ch].convent = plain_conventional();
    }
    for (int s = 1; s <= 4; ++s) p.sys_freq_table[s].sys_used = 1;
    const personality ten = p;
    bytes image(e2_size, 0xFF);
    {
        default_image();
        set_count(5);
        set_table_start(48 + 16 * 5);
        // Channel numbers start at 1, so 32 + 16 * ch puts channel 1 at 48.
        for (int ch = 1; ch <= 4; ++ch)
            put(32 + 16 * ch, {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x02, 0x32, 0x40,
                               0x01, 0xF6, 0x52, 0x00, 0x00});
        put(32 + 16 * 5, trunked_record(2));
        image.assign(img, img + e2_size);
    }
    p = ten;
    p.chan[3].convent.ext_opt_a = 1;
    std::memcpy(img, image.data(), e2_size);
    ASSERT_EQ(load(), 0);
    for (int ch = 1; ch <= num_channels; ++ch) {
        SCOPED_TRACE(ch);
        // Channels 6 to 10 were programmed in memory but are beyond the file's five, so they must
        // become unprogrammed.
        EXPECT_EQ(p.mode_array[ch], ch <= 4 ? 'C' : ch == 5 ? 'T' : 'U');
    }
    EXPECT_EQ(p.chan[3].convent.ext_opt_a, 0);
    // The file names only system 2, which makes 1 and 2 used; 3 and 4 from memory must go.
    EXPECT_EQ(used_system_run(p), 2);
    EXPECT_EQ(p.sys_freq_table[3].sys_used, 0);
    EXPECT_EQ(p.sys_freq_table[4].sys_used, 0);
    // Saving it again gives the file that was loaded.
    ASSERT_EQ(build(), 0);
    // Compares the header and the five records, bytes 0 to 127; the repeater table behind them is
    // not compared.
    EXPECT_EQ(bytes(img, img + 48 + 16 * 5), bytes(image.begin(), image.begin() + 48 + 16 * 5));
}

// The word a frequency or tone encodes to: what the radio really gets.
bytes word_of(float value, int (*quan)(float*, unsigned char*)) {
    // value is a copy, so quan may change it through the pointer without touching the caller's
    // personality.
    unsigned char w[3];
    quan(&value, w);
    return bytes(w, w + 3);
}

TEST_F(ImageReader, RoundTripOverRandomPersonalities) {
    // The fixed seed makes a failing round come back with the same data on the next run.
    std::mt19937 rng(20261222);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        random_personality(rng, p);
        ASSERT_EQ(build(), 0);
        const bytes first(img, img + e2_size);
        const personality built = p;

        // Without this, a field the load forgets would still hold its old value and pass.
        personality_clear(p);
        ASSERT_EQ(load(), 0);
        ASSERT_EQ(build(), 0);
        // Equal bytes alone do not prove the trip: a field that the build never wrote would leave
        // them equal, so the fields are compared one by one as well.
        ASSERT_EQ(bytes(img, img + e2_size), first);

        for (int ch = 1; ch <= num_channels; ++ch) {
            SCOPED_TRACE(ch);
            ASSERT_EQ(p.mode_array[ch], built.mode_array[ch]);
            if (p.mode_array[ch] == 'T') {
                const ltr_type& a = p.chan[ch].ltr;
                const ltr_type& b = built.chan[ch].ltr;
                EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
            } else if (p.mode_array[ch] == 'C') {
                const conv_type& a = p.chan[ch].convent;
                const conv_type& b = built.chan[ch].convent;
                // Only the integer fields are compared directly. Frequencies and tones are
                // compared by their encoded words, since a float may come back slightly different
                // and still encode the same.
                const int ia[] = {a.sel_call_enc,   a.sel_call_dec, a.busy_lockout, a.scan_list_enb,
                                  a.scan_group_num, a.tot_status,   a.rf_pwr,       a.call_light};
                const int ib[] = {b.sel_call_enc,   b.sel_call_dec, b.busy_lockout, b.scan_list_enb,
                                  b.scan_group_num, b.tot_status,   b.rf_pwr,       b.call_light};
                EXPECT_EQ(std::memcmp(ia, ib, sizeof ia), 0);
                EXPECT_EQ(word_of(a.tx_freq, tx_freq_quan), word_of(b.tx_freq, tx_freq_quan));
                EXPECT_EQ(word_of(a.rx_freq, rx_freq_quan), word_of(b.rx_freq, rx_freq_quan));
                if (a.sel_call_enc == 1) {
                    EXPECT_EQ(word_of(a.ch_enc, pl_quan), word_of(b.ch_enc, pl_quan));
                }
                // A DPL code must come back exactly, unlike a tone; with no encoding chosen the
                // value is not compared.
                if (a.sel_call_enc == 2) {
                    EXPECT_EQ(a.ch_enc, b.ch_enc);
                }
                if (a.sel_call_dec == 1) {
                    EXPECT_EQ(word_of(a.ch_dec, pl_quan), word_of(b.ch_dec, pl_quan));
                }
                if (a.sel_call_dec == 2) {
                    EXPECT_EQ(a.ch_dec, b.ch_dec);
                }
            }
        }
        // Index 0 is not a channel, so the search starts at 1. Without a trunked channel no system
        // is named, and the load leaves them all unused whatever the built personality had.
        const bool any_trunked = std::memchr(built.mode_array + 1, 'T', num_channels) != nullptr;
        for (int s = 1; s <= num_systems; ++s) {
            const sys_freq& a = p.sys_freq_table[s];
            const sys_freq& b = built.sys_freq_table[s];
            ASSERT_EQ(a.sys_used, any_trunked ? b.sys_used : 0) << "system " << s;
            if (a.sys_used == 0) continue;
            for (int k = 0; k < 2 * num_repeaters; ++k) {
                // Transmit and receive frequencies alternate: k = 0 is repeater 1's transmit, k =
                // 1 its receive, up to 47. Each needs the encoder of its own direction.
                auto quan = k % 2 == 0 ? tx_freq_quan : rx_freq_quan;
                ASSERT_EQ(word_of(sys_freq_at(a, k), quan), word_of(sys_freq_at(b, k), quan))
                    << "system " << s << " frequency " << k;
            }
        }
        EXPECT_EQ(p.time_out_time, built.time_out_time);
        EXPECT_EQ(p.en_chan_mon, built.en_chan_mon);
    }
}

}  // namespace
