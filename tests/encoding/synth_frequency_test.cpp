#include "encoding/synth_frequency.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

using Word = std::array<unsigned char, 3>;

// The word for a division ratio, written straight from the word's layout.
Word word_of(bool ten_khz, long counts) {
    const long a = counts % 64, n = counts / 64;
    return {static_cast<unsigned char>((ten_khz ? 0x80 : 0) | (n >> 8)),
            static_cast<unsigned char>(n & 0xFF), static_cast<unsigned char>(a * 2)};
}

std::string shown(float mhz) {
    char text[32];
    std::snprintf(text, sizeof text, "%8.4f", mhz);
    return text;
}

int quan(bool rx, float* v, Word& w) {
    return rx ? rx_freq_quan(v, w.data()) : tx_freq_quan(v, w.data());
}
int chk(bool rx, float* v) {
    return rx ? rx_freq_chk(v) : tx_freq_chk(v);
}
float compute(bool rx, Word w) {
    float v = -1.0f;
    EXPECT_EQ(rx ? rx_freq_compute(&v, w.data()) : tx_freq_compute(&v, w.data()), 0);
    return v;
}

struct Example {
    float mhz;
    bool rx;
    int result;
    Word word;
    const char* shown_after;  // the value as the form shows it afterwards
    bool unchanged;           // the value keeps its exact bits
};

// The worked frequency examples and the edge cases that can hide faults.
const Example examples[] = {
    {450.0125f, false, 0, {0x02, 0x32, 0x42}, "450.0125", true},
    {450.0125f, true, 0, {0x01, 0xF6, 0x52}, "450.0125", true},
    {450.0000f, false, 0, {0x02, 0x32, 0x40}, "450.0000", true},
    {450.0000f, true, 0, {0x01, 0xF6, 0x50}, "450.0000", true},
    // The single-precision f sits 32 Hz off the 10 kHz grid for transmit,
    // while the receive f and its candidate round to the same float.
    {450.0100f, false, 1, {0x82, 0xBF, 0x12}, "450.0100", false},
    {450.0100f, true, 0, {0x82, 0x74, 0x26}, "450.0100", true},
    {450.0050f, false, 1, {0x02, 0x32, 0x40}, "450.0000", false},
    {450.0050f, true, 1, {0x01, 0xF6, 0x50}, "450.0000", false},
    {463.5375f, false, 0, {0x02, 0x43, 0x36}, "463.5375", true},
    {463.5375f, true, 0, {0x02, 0x07, 0x46}, "463.5375", true},
    // Halfway between two 10 kHz steps in decimal; the nearer one is 375.940.
    {375.945f, false, 1, {0x82, 0x4B, 0x34}, "375.9400", false},
    {349.99f, false, 2, {0, 0, 0}, "349.9900", true},
    {349.99f, true, 2, {0, 0, 0}, "349.9900", true},
    {550.01f, false, 2, {0, 0, 0}, "550.0100", true},
    {550.01f, true, 2, {0, 0, 0}, "550.0100", true},
    {0.0f, false, 0, {0, 0, 0}, "  0.0000", true},
    {0.0f, true, 0, {0, 0, 0}, "  0.0000", true},
    {-450.0f, false, 2, {0, 0, 0}, "-450.0000", true},
    // Both bounds are inclusive, for receive on the channel frequency: the
    // 350.0 MHz receive synthesizer runs at 302.1 MHz.
    {350.0f, false, 0, word_of(false, 28000), "350.0000", true},
    {350.0f, true, 0, word_of(false, 24168), "350.0000", true},
    {550.0f, false, 0, word_of(false, 44000), "550.0000", true},
    {550.0f, true, 0, word_of(false, 40168), "550.0000", true},
    // 560 MHz receive is refused though its synthesizer (512.1 MHz) would fit.
    {560.0f, true, 2, {0, 0, 0}, "560.0000", true},
    {537.5f, false, 0, {0x02, 0x9F, 0x70}, "537.5000", true},
};

TEST(SynthFrequency, WorkedExamplesAndEdgesQuantize) {
    for (const Example& e : examples) {
        SCOPED_TRACE(testing::Message() << (e.rx ? "rx " : "tx ") << shown(e.mhz));
        float v = e.mhz;
        Word w = {0xFF, 0xFF, 0xFF};
        EXPECT_EQ(quan(e.rx, &v, w), e.result);
        EXPECT_EQ(w, e.word);
        EXPECT_EQ(shown(v), e.shown_after);
        if (e.unchanged) {
            EXPECT_EQ(v, e.mhz);
        } else {
            EXPECT_NE(v, e.mhz);
        }

        // The check gives the same result and the same rewrite.
        float c = e.mhz;
        EXPECT_EQ(chk(e.rx, &c), e.result);
        EXPECT_EQ(c, v);
    }
}

TEST(SynthFrequency, TxValueOf450_0100MovesOntoTheSinglePrecisionGrid) {
    float v = 450.0100f;
    Word w{};
    ASSERT_EQ(tx_freq_quan(&v, w.data()), 1);
    // The candidate is the float nearest 450,010,000 Hz, 450,009,984 Hz.
    EXPECT_EQ(v, static_cast<float>(450009984.0 / 1e6));
}

TEST(SynthFrequency, RequantizingAQuantizedValueGivesZero) {
    for (const bool rx : {false, true}) {
        float v = 450.0050f;
        Word first{}, again{};
        ASSERT_EQ(quan(rx, &v, first), 1);
        const float moved = v;
        EXPECT_EQ(quan(rx, &v, again), 0);
        EXPECT_EQ(v, moved);
        EXPECT_EQ(again, first);
    }
}

TEST(SynthFrequency, EncodeThenDecodeGivesTheGridFrequency) {
    for (const bool rx : {false, true}) {
        float v = 450.0050f;
        Word w{};
        quan(rx, &v, w);
        EXPECT_EQ(compute(rx, w), 450.0f);
    }
}

TEST(SynthFrequency, DecodeRoundsOnce) {
    EXPECT_EQ(compute(false, {0x02, 0x9F, 0x70}), 537.5f);
    EXPECT_EQ(shown(compute(false, {0x02, 0x9F, 0x70})), "537.5000");
    EXPECT_EQ(compute(false, {0x82, 0xBF, 0x12}), 450.01f);
    EXPECT_EQ(compute(true, {0x82, 0x74, 0x26}), 450.01f);
    EXPECT_EQ(compute(true, {0x01, 0x79, 0x50}), 350.0f);
}

TEST(SynthFrequency, DecodeBit7SelectsTenKilohertz) {
    // Bits 6-2 of byte 0 and bit 0 of byte 2 are not examined.
    EXPECT_EQ(compute(false, {0xFE, 0xBF, 0x13}), 450.01f);
    EXPECT_EQ(compute(false, {0x82, 0xBF, 0x12}), 450.01f);
    EXPECT_EQ(compute(false, {0x7E, 0x32, 0x43}), 450.0125f);
    // The same n and a on the other step.
    EXPECT_EQ(compute(false, {0x82, 0x32, 0x42}), static_cast<float>(36001 * 10000.0 / 1e6));
}

TEST(SynthFrequency, DecodeZeroErasedAndOutOfRangeWords) {
    for (const bool rx : {false, true}) {
        EXPECT_EQ(compute(rx, {0x00, 0x00, 0x00}), 0.0f);
        EXPECT_EQ(compute(rx, {0xFF, 0xFF, 0xFF}), 0.0f);  // 655.99 / 703.89 MHz
    }
    // 349.9875 MHz transmit, and 550.0125 MHz: outside the decode range.
    EXPECT_EQ(compute(false, word_of(false, 27999)), 0.0f);
    EXPECT_EQ(compute(false, word_of(false, 44001)), 0.0f);
    EXPECT_EQ(compute(true, word_of(false, 24167)), 0.0f);
    EXPECT_EQ(compute(true, word_of(false, 40169)), 0.0f);
    // a reaches 127 on decode although the encoder never writes more than 63.
    EXPECT_EQ(compute(false, {0x01, 0xB5, 0xFE}),
              static_cast<float>((437 * 64 + 127) * 12500.0 / 1e6));
}

TEST(SynthFrequency, NotANumberIsRefused) {
    for (const bool rx : {false, true}) {
        float v = std::nanf("");
        Word w = {0xFF, 0xFF, 0xFF};
        EXPECT_EQ(quan(rx, &v, w), 2);
        EXPECT_EQ(w, (Word{0, 0, 0}));
        EXPECT_TRUE(std::isnan(v));
    }
}

// Every 12.5 kHz and 10 kHz point from 350 to 550 MHz, transmit and receive.
TEST(SynthFrequency, GridSweep) {
    int cases = 0, coarse_requantized_one = 0, misshown = 0;
    for (const bool rx : {false, true}) {
        for (const long step : {12500L, 10000L}) {
            for (long hz = 350000000; hz <= 550000000; hz += step) {
                if (step == 10000 && hz % 12500 == 0) continue;  // a 12.5 kHz point: the tie
                ++cases;
                const long synth_hz = rx ? hz - 47900000 : hz;
                const Word expected = word_of(step == 10000, synth_hz / step);
                const float point = static_cast<float>(hz / 1e6);
                char text[32];
                std::snprintf(text, sizeof text, "%3ld.%04ld", hz / 1000000, hz % 1000000 / 100);
                const char* dir = rx ? " rx" : " tx";

                float v = point;
                Word w{};
                const int first = quan(rx, &v, w);
                ASSERT_TRUE(first == 0 || first == 1) << text << dir;
                ASSERT_EQ(w, expected) << text << dir;

                const float decoded = compute(rx, w);
                ASSERT_EQ(decoded, point) << text << dir;
                ASSERT_EQ(shown(decoded), text) << text << dir;
                float d = decoded;
                Word w_decoded{};
                quan(rx, &d, w_decoded);
                ASSERT_EQ(w_decoded, expected) << text << dir;

                // The rewritten value may be one float step from the decoded one.
                ASSERT_TRUE(v == decoded || std::nextafter(v, 0.0f) == decoded ||
                            std::nextafter(v, 1000.0f) == decoded)
                    << text << dir;
                // Above 2^29 Hz a float Hz value is 64 Hz coarse, so the
                // transmit candidate can sit 32 Hz off the grid and the MHz
                // value another 30 Hz: 52 such points show 0.0001 MHz off.
                if (shown(v) != text) {
                    ASSERT_FALSE(rx) << text << dir;
                    ASSERT_GE(hz, 536870912) << text << dir;
                    ASSERT_LT(std::fabs(v * 1e6 - hz), 64.0) << text << dir;
                    ++misshown;
                }

                // A value a quantization produced stays where it is, word and all.
                const float produced = v;
                Word again{};
                const int second = quan(rx, &v, again);
                ASSERT_EQ(again, expected) << text << dir;
                ASSERT_EQ(v, produced) << text << dir;
                if (hz < 512000000) {
                    ASSERT_EQ(second, 0) << text << dir;
                } else {
                    ASSERT_TRUE(second == 0 || second == 1) << text << dir;
                    coarse_requantized_one += second;
                }
            }
        }
    }
    EXPECT_EQ(cases, 64002);
    // From 512 MHz a float MHz value is 61 Hz coarse and can stay up to 30 Hz
    // off the grid: re-quantizing it returns 1 with the same word.
    EXPECT_EQ(coarse_requantized_one, 1939 + 3367);
    EXPECT_EQ(misshown, 52);
}

TEST(SynthFrequency, TxValueThatShowsOffTheGridAfterTheRewrite) {
    // 537.18 MHz: f is 537,179,968 Hz, the 10 kHz candidate the float
    // 537,180,032 Hz, and the rewritten value the float nearest 537.180032.
    float v = 537.18f;
    Word w{};
    EXPECT_EQ(tx_freq_quan(&v, w.data()), 1);
    EXPECT_EQ(w, word_of(true, 53718));
    EXPECT_EQ(v, std::nextafter(537.18f, 1000.0f));
    EXPECT_EQ(shown(v), "537.1801");
    EXPECT_EQ(shown(compute(false, w)), "537.1800");
}

// The frequency before the decode's rounding: the grid point itself in
// double precision, the receiver's 47.9 MHz added, no range check.
TEST(SynthFrequency, WordMegahertzBeforeTheRounding) {
    EXPECT_EQ(synth_word_mhz(word_of(true, 53774).data(), false), 537.74);
    EXPECT_EQ(synth_word_mhz(word_of(true, 53718).data(), false), 537.18);
    EXPECT_EQ(synth_word_mhz(word_of(false, 36001).data(), false), 450.0125);
    EXPECT_EQ(synth_word_mhz(word_of(false, 36001).data(), true), 497.9125);
    EXPECT_EQ(synth_word_mhz(Word{0xFE, 0xBF, 0x13}.data(), false), 450.01);
    EXPECT_EQ(synth_word_mhz(word_of(false, 44001).data(), false), 550.0125);
    EXPECT_EQ(compute(false, word_of(false, 44001)), 0.0f);
    for (const bool rx : {false, true}) EXPECT_EQ(synth_word_mhz(Word{0, 0, 0}.data(), rx), 0.0);
}

}  // namespace
