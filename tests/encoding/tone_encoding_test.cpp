#include "encoding/tone_encoding.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <set>

namespace {

using Word = std::array<unsigned char, 3>;

float decoded_tone(Word w) {
    float v = -1.0f;
    EXPECT_EQ(pl_tone_compute(&v, w.data()), 0);
    return v;
}

float decoded_dpl(Word w) {
    float v = -1.0f;
    EXPECT_EQ(dpl_tone_compute(&v, w.data()), 0);
    return v;
}

// A DPL code (its octal value) as the form holds it: the octal digits read as decimal.
float dpl_entry(int code) {
    return static_cast<float>((code >> 6) * 100 + ((code >> 3) & 7) * 10 + (code & 7));
}

struct ToneExample {
    float hz;
    int result;
    Word word;
    float after;
};

// The worked tone examples, the edges, and the refusal of tones whose count
// would not fit 16 bits.
const ToneExample tone_examples[] = {
    {100.0f, 0, {0x00, 0x71, 0x02}, 100.0f},
    {67.0f, 1, {0x00, 0xA5, 0x03}, 66.98821f},
    {88.5f, 1, {0x00, 0xC2, 0x02}, 88.52691f},
    {250.3f, 1, {0x00, 0xFA, 0x00}, 250.0f},
    {1000.0f, 1, {0x00, 0x3F, 0x00}, 992.0635f},
    {0.0f, 0, {0x00, 0x00, 0x00}, 0.0f},
    {-1.0f, 2, {0x00, 0x00, 0x00}, -1.0f},
    {1000.1f, 2, {0x00, 0x00, 0x00}, 1000.1f},
    {0.5f, 2, {0x00, 0x00, 0x00}, 0.5f},
    {0.953f, 2, {0x00, 0x00, 0x00}, 0.953f},
    {0.954f, 1, {0x00, 0xEA, 0xFF}, static_cast<float>(62500.0 / 65514)},
};

TEST(ToneEncoding, CtcssExamplesAndEdges) {
    for (const ToneExample& e : tone_examples) {
        SCOPED_TRACE(testing::Message() << e.hz << " Hz");
        float v = e.hz;
        Word w = {0xFF, 0xFF, 0xFF};
        EXPECT_EQ(pl_quan(&v, w.data()), e.result);
        EXPECT_EQ(w, e.word);
        EXPECT_EQ(v, e.after);

        float c = e.hz;
        EXPECT_EQ(pl_freq_chk(&c), e.result);
        EXPECT_EQ(c, e.after);
    }
}

TEST(ToneEncoding, CtcssLowestAcceptedToneIsCount65535) {
    float v = static_cast<float>(62500.0 / 65535);  // 0.95368 Hz
    Word w{};
    EXPECT_EQ(pl_quan(&v, w.data()), 0);
    EXPECT_EQ(w, (Word{0x00, 0xFF, 0xFF}));
    float below = std::nextafter(static_cast<float>(62500.0 / 65535.5), 0.0f);
    EXPECT_EQ(pl_quan(&below, w.data()), 2);
    EXPECT_EQ(w, (Word{0, 0, 0}));
}

TEST(ToneEncoding, CtcssNotANumberIsRefused) {
    float v = std::nanf("");
    Word w = {0xFF, 0xFF, 0xFF};
    EXPECT_EQ(pl_quan(&v, w.data()), 2);
    EXPECT_EQ(w, (Word{0, 0, 0}));
    EXPECT_EQ(pl_freq_chk(&v), 2);
}

// Every count the encoder can write: decoding gives the tone the encoder
// settles on, and quantizing it again returns 0 with the same word.
TEST(ToneEncoding, CtcssEveryCountRoundTrips) {
    for (unsigned cycles = 1; cycles <= 65535; ++cycles) {
        const Word w = {0x00, static_cast<unsigned char>(cycles & 0xFF),
                        static_cast<unsigned char>(cycles >> 8)};
        float tone = decoded_tone(w);
        ASSERT_EQ(tone, static_cast<float>(4000000.0 / (cycles * 64.0))) << cycles;
        Word again{};
        const int result = pl_quan(&tone, again.data());
        if (cycles < 63) {  // above 1000 Hz
            ASSERT_EQ(result, 2) << cycles;
            continue;
        }
        ASSERT_EQ(result, 0) << cycles;
        ASSERT_EQ(again, w) << cycles;
        ASSERT_EQ(pl_freq_chk(&tone), 0) << cycles;
    }
}

TEST(ToneEncoding, CtcssDecode) {
    EXPECT_EQ(decoded_tone({0x00, 0x00, 0x00}), 0.0f);
    EXPECT_EQ(decoded_tone({0xFF, 0x00, 0x00}), 0.0f);  // byte 0 is not examined
    EXPECT_EQ(decoded_tone({0x5A, 0xA5, 0x03}), 66.98821f);
    EXPECT_EQ(decoded_tone({0x00, 0x71, 0x02}), 100.0f);
}

// The code list as the technician types the codes; the header holds them
// as octal literals, so this catches a literal written without its leading 0.
TEST(ToneEncoding, DplTableIsTheTypedList) {
    constexpr int typed[num_dpl_codes] = {
        23,  25,  26,  31,  32,  43,  47,  51,  54,  65,  71,  72,  73,  74,  114, 115, 116,
        125, 131, 132, 134, 143, 152, 155, 156, 162, 165, 172, 174, 205, 223, 226, 243, 244,
        245, 251, 261, 263, 265, 271, 306, 311, 315, 331, 343, 346, 351, 364, 365, 371, 411,
        412, 413, 423, 431, 432, 445, 464, 465, 466, 503, 506, 516, 532, 546, 565, 606, 612,
        624, 627, 631, 632, 654, 662, 664, 703, 712, 723, 731, 732, 734, 743, 754,
    };
    for (int k = 0; k < num_dpl_codes; ++k) {
        const int t = typed[k];
        EXPECT_EQ(ok_dpl_codes[k], (t / 100) * 64 + (t / 10 % 10) * 8 + t % 10) << t;
    }
    EXPECT_EQ(ok_dpl_codes[0], 19);
    EXPECT_EQ(ok_dpl_codes[num_dpl_codes - 1], 492);
}

struct DplExample {
    float entry;
    int result;
    Word word;
};

// The worked DPL examples and the entry rule: at most three decimal
// digits, all octal, and a code of the table.
const DplExample dpl_examples[] = {
    {23.0f, 0, {0x13, 0x38, 0x76}}, {25.0f, 0, {0x15, 0x78, 0x6B}}, {754.0f, 0, {0xEC, 0xF9, 0x20}},
    {24.0f, 2, {0, 0, 0}},          {23.5f, 2, {0, 0, 0}},          {0.0f, 2, {0, 0, 0}},
    {238.0f, 2, {0, 0, 0}},         {85.0f, 2, {0, 0, 0}},          {65559.0f, 2, {0, 0, 0}},
    {1023.0f, 2, {0, 0, 0}},        {-23.0f, 2, {0, 0, 0}},         {19.0f, 2, {0, 0, 0}},
    {7.0f, 2, {0, 0, 0}},           {std::nanf(""), 2, {0, 0, 0}},
};

TEST(ToneEncoding, DplExamplesAndEntryRule) {
    for (const DplExample& e : dpl_examples) {
        SCOPED_TRACE(testing::Message() << e.entry);
        float v = e.entry;
        Word w = {0xFF, 0xFF, 0xFF};
        EXPECT_EQ(dpl_quan(&v, w.data()), e.result);
        EXPECT_EQ(w, e.word);
        EXPECT_EQ(dpl_chk(&v), e.result);
        // Never rewritten.
        if (!std::isnan(e.entry)) {
            EXPECT_EQ(v, e.entry);
        }
    }
}

// The check and the encoder share one rule, and it accepts exactly the 83
// codes written with their octal digits: every whole entry the 5-character
// field can hold, and a half step beside each.
TEST(ToneEncoding, DplAcceptsExactlyTheTableCodes) {
    std::set<int> valid;
    for (const std::uint16_t code : ok_dpl_codes) valid.insert(static_cast<int>(dpl_entry(code)));
    ASSERT_EQ(valid.size(), 83u);
    int accepted = 0;
    for (int n = -9999; n <= 99999; ++n) {
        for (const float entry : {static_cast<float>(n), n + 0.5f}) {
            float v = entry;
            Word w = {0xFF, 0xFF, 0xFF};
            const int q = dpl_quan(&v, w.data());
            const int c = dpl_chk(&v);
            ASSERT_EQ(q, c) << entry;
            const bool ok = entry == n && valid.count(n) == 1;
            ASSERT_EQ(q, ok ? 0 : 2) << entry;
            if (!ok) {
                ASSERT_EQ(w, (Word{0, 0, 0})) << entry;
            }
            accepted += ok;
        }
    }
    EXPECT_EQ(accepted, 83);
}

// Bit k of a word as the coefficient of x^k: the remainder modulo
// x^11 + x^10 + x^6 + x^5 + x^4 + x^2 + 1, by long division.
std::uint32_t golay_remainder(std::uint32_t word) {
    constexpr std::uint32_t generator =
        (1u << 11) | (1u << 10) | (1u << 6) | (1u << 5) | (1u << 4) | (1u << 2) | 1u;
    for (int degree = 31; degree >= 11; --degree) {
        if (word & (1u << degree)) word ^= generator << (degree - 11);
    }
    return word;
}

// Independent of the encoder's parity loop: for each code, the one code word
// with the code and bit 11 in its 12 low bits, found by trying all 2^11
// parity patterns. (It is unique: two would differ by x^12 q(x), deg q < 11,
// and g(0) = 1 makes g divide q, so q = 0.)
TEST(ToneEncoding, DplWordsAreSystematicGolayCodeWords) {
    for (const std::uint16_t code : ok_dpl_codes) {
        const std::uint32_t message = 0x800u | code;
        std::uint32_t expected = 0;
        int found = 0;
        for (std::uint32_t parity = 0; parity < (1u << 11); ++parity) {
            const std::uint32_t candidate = message | (parity << 12);
            if (golay_remainder(candidate) == 0) {
                expected = candidate;
                ++found;
            }
        }
        ASSERT_EQ(found, 1) << code;

        float v = dpl_entry(code);
        Word w{};
        ASSERT_EQ(dpl_quan(&v, w.data()), 0) << code;
        const std::uint32_t word = w[0] | (w[1] << 8) | (static_cast<std::uint32_t>(w[2]) << 16);
        EXPECT_EQ(word, expected) << std::oct << code;
        EXPECT_EQ(golay_remainder(word), 0u) << std::oct << code;
        EXPECT_EQ(word & 0xFFFu, message) << std::oct << code;
        EXPECT_EQ(w[2] & 0x80, 0) << std::oct << code;

        // And back: the code survives encode and decode.
        EXPECT_EQ(decoded_dpl(w), v) << std::oct << code;
    }
}

TEST(ToneEncoding, DplDecodeUsesOnlyTheNineCodeBits) {
    EXPECT_EQ(decoded_dpl({0xEC, 0xF9, 0x20}), 754.0f);
    EXPECT_EQ(decoded_dpl({0x13, 0x38, 0x76}), 23.0f);
    // Bits 9 to 23 damaged: the fixed bit 11 cleared, parity scrambled.
    EXPECT_EQ(decoded_dpl({0x13, 0x38 ^ 0xFE, 0x76 ^ 0xFF}), 23.0f);
    EXPECT_EQ(decoded_dpl({0xEC, 0xF9 ^ 0xFE, 0x00}), 754.0f);
    // Code bit 8 lives in byte 1, bit 0.
    EXPECT_EQ(decoded_dpl({0x00, 0x01, 0x00}), 400.0f);
    EXPECT_EQ(decoded_dpl({0x00, 0x00, 0x00}), 0.0f);
    EXPECT_EQ(decoded_dpl({0xFF, 0xFF, 0xFF}), 777.0f);
}

}  // namespace
