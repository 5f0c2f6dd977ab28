// Export then import gives back the very image, for every personality the
// image can hold; and every value the image can hold is written so that
// reading it back gives the same word.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <random>
#include <string>

#include "encoding/eeprom_image.h"
#include "encoding/personality.h"
#include "encoding/synth_frequency.h"
#include "encoding/tone_encoding.h"
#include "plans/plan_csv.h"
#include "plans/plan_import.h"
#include "plans/plan_json.h"
#include "plans/plan_values.h"
#include "support/random_personality.h"

namespace {

using image = std::array<unsigned char, e2_size>;

image build(personality& p) {
    image i{};
    EXPECT_EQ(image_build(p, i.data()), image_build_result::built);
    return i;
}

// The personality of a data file, as export starts from it.
personality load(const image& i) {
    personality p;
    image_decode(i.data(), p);
    return p;
}

// An image of a random personality.
image generated(unsigned seed) {
    std::mt19937 rng(seed);
    personality p;
    random_personality(rng, p);
    return build(p);
}

std::string errors_and_moves(const plan_report& r) {
    std::string text;
    for (const plan_message& m : r.messages)
        if (m.severity == plan_severity::error || m.text.find("moved") != std::string::npos)
            text += plan_message_place(m) + ": " + m.text + "\n";
    return text;
}

TEST(PlanRoundTrip, GeneratedPersonalitiesComeBackByteForByte) {
    for (unsigned seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(seed);
        const image original = generated(seed);

        const personality file = load(original);
        plan_input csv;
        csv.file = "plan.csv";
        csv.format = plan_format::csv;
        csv.text = plan_csv_text(file);
        csv.with_systems = true;
        csv.systems_file = "systems.csv";
        csv.systems_text = systems_csv_text(file);
        plan_input json;
        json.file = "plan.json";
        json.text = plan_json_text(file);

        // A CSV plan takes its radio-wide settings from the file (--base).
        personality based = load(original);
        plan_report from_csv;
        EXPECT_TRUE(plan_import(csv, from_csv, based));
        EXPECT_EQ(errors_and_moves(from_csv), "");
        EXPECT_EQ(build(based), original);

        // A JSON plan carries them.
        personality fresh;
        plan_report from_json;
        EXPECT_TRUE(plan_import(json, from_json, fresh));
        EXPECT_EQ(errors_and_moves(from_json), "");
        EXPECT_EQ(build(fresh), original);
    }
}

// The data file an import builds is the image the personality makes, and
// it says whether the plan carried its own radio-wide settings.
TEST(PlanRoundTrip, TheImportGivesTheDataFileItBuilt) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        const image original = generated(seed);
        const personality file = load(original);
        plan_input json;
        json.file = "plan.json";
        json.text = plan_json_text(file);
        plan_input csv;
        csv.file = "plan.csv";
        csv.text = plan_csv_text(file);

        personality p;
        plan_report report;
        plan_output out;
        out.image[0] = static_cast<unsigned char>(~original[0]);
        ASSERT_TRUE(plan_import(json, report, p, &out));
        EXPECT_TRUE(out.had_settings);
        EXPECT_TRUE(std::equal(original.begin(), original.end(), out.image));
        EXPECT_EQ(build(p), original);

        plan_output from_csv;
        from_csv.had_settings = true;
        plan_import(csv, report, p, &from_csv);
        EXPECT_FALSE(from_csv.had_settings);
    }
}

// Every synthesizer word the writer makes is written with the forms' four
// decimals and read back to the same word.
TEST(PlanRoundTrip, EveryFrequencyWordComesBackInFourDecimals) {
    int checked = 0;
    for (int receive = 0; receive <= 1; ++receive)
        for (int step = 0; step <= 1; ++step)
            for (int n = 377; n <= 860; ++n)
                for (int a = 0; a < 64; ++a) {
                    unsigned char word[3] = {static_cast<unsigned char>((step << 7) | (n >> 8)),
                                             static_cast<unsigned char>(n & 0xFF),
                                             static_cast<unsigned char>(a << 1)};
                    float mhz = 0.0f;
                    if (receive)
                        rx_freq_compute(&mhz, word);
                    else
                        tx_freq_compute(&mhz, word);
                    if (mhz == 0.0f) continue;
                    unsigned char canonical[3], again[3];
                    float v = mhz;
                    if (receive)
                        rx_freq_quan(&v, canonical);
                    else
                        tx_freq_quan(&v, canonical);
                    const std::string text = frequency_text(mhz, receive);
                    ASSERT_EQ(text.size() - text.find('.'), 5u) << text;
                    float back = 0.0f;
                    ASSERT_TRUE(read_float(text, back));
                    if (receive)
                        rx_freq_quan(&back, again);
                    else
                        tx_freq_quan(&back, again);
                    ASSERT_EQ(std::string(again, again + 3), std::string(canonical, canonical + 3))
                        << text;
                    ++checked;
                }
    EXPECT_GT(checked, 70000);  // both grids over 350..550 MHz, both directions
}

// Every tick count of the CTCSS word: one decimal where it tells the tone
// apart, more where the radio's tones lie closer than 0.1 Hz.
TEST(PlanRoundTrip, EveryCtcssCountComesBack) {
    for (unsigned count = 63; count <= 65535; ++count) {
        unsigned char word[3] = {0, static_cast<unsigned char>(count & 0xFF),
                                 static_cast<unsigned char>(count >> 8)};
        float hz = 0.0f;
        pl_tone_compute(&hz, word);
        const std::string text = ctcss_text(hz);
        float back = 0.0f;
        ASSERT_TRUE(read_float(text, back));
        unsigned char again[3];
        ASSERT_NE(pl_quan(&back, again), 2) << text;
        ASSERT_EQ(again[1] | (again[2] << 8), static_cast<int>(count)) << text;
    }
    const struct {
        float typed;
        const char* written;
    } standard[] = {
        {67.0f, "67.0"}, {88.5f, "88.5"}, {100.0f, "100.0"}, {151.4f, "151.3"}, {250.3f, "250.0"}};
    for (const auto& s : standard) {
        float v = s.typed;
        pl_freq_chk(&v);
        EXPECT_EQ(ctcss_text(v), s.written);
    }
}

TEST(PlanRoundTrip, DplCodesAreWrittenWithTheirThreeDigits) {
    for (std::uint16_t code : ok_dpl_codes) {
        char digits[8];
        std::snprintf(digits, sizeof digits, "%o", code);
        const std::string text = dpl_text(static_cast<float>(std::atoi(digits)));
        EXPECT_EQ(text.size(), 4u);
        EXPECT_EQ(std::strtol(text.c_str() + 1, nullptr, 8), code);
    }
    EXPECT_EQ(dpl_text(23.0f), "D023");
}

}  // namespace
