/*
 * Checks the wording of check and diff by calling check_line and diff_text directly, with no
 * program run and no file read. check_line gets findings filled in by hand, so each verdict can be
 * tried without a data file that causes it. diff_text needs two images together with the
 * personalities they were built from. Its fixture builds the first pair once and keeps it, and a
 * test changes p and has the second pair built from that.
 */
#include "cli/file_texts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "encoding/eeprom_image.h"
#include "encoding/eeprom_layout.h"
#include "encoding/personality.h"

namespace {

// Leaves refusals and save_back as they are by default, which makes the verdict ok. The byte
// counts used below agree with 48 + 16 x (channels + 9 x systems), for example 48 + 16 x 39 = 672
// for 12 channels and 3 systems.
data_file_findings holding(int channels, int conventional, int trunked, int systems, int used) {
    data_file_findings f;
    f.channels = channels;
    f.conventional = conventional;
    f.trunked = trunked;
    f.systems = systems;
    f.bytes_used = used;
    return f;
}

TEST(check_line, TheVerdictFirstThenWhatTheFileHolds) {
    data_file_findings warned = holding(8, 0, 8, 13, 2048);
    // A text in save_back turns the verdict into a warning, and any refusal turns it into bad.
    // Neither text appears in the line itself, and two refusals still give one line.
    warned.save_back = "cannot be saved back as it stands: ...";
    data_file_findings refused = holding(0, 0, 0, 0, 0);
    refused.refusals = {"not a data file (1 bytes, a data file has 2048)", "and more"};
    struct row {
        data_file_findings findings;
        const char* line;
    };
    // One channel or one system takes the singular, none takes the plural. A bad file gets no
    // counts.
    const row rows[] = {
        {holding(12, 8, 4, 3, 672),
         "radio.rad: ok, 12 channels (8 conventional, 4 trunked), 3 systems, 672 of 2048 bytes\n"},
        {holding(1, 0, 1, 1, 208),
         "radio.rad: ok, 1 channel (0 conventional, 1 trunked), 1 system, 208 of 2048 bytes\n"},
        {holding(0, 0, 0, 0, 48),
         "radio.rad: ok, 0 channels (0 conventional, 0 trunked), 0 systems, 48 of 2048 bytes\n"},
        {warned,
         "radio.rad: warning, 8 channels (0 conventional, 8 trunked), 13 systems, 2048 of 2048 "
         "bytes\n"},
        {refused, "radio.rad: bad\n"},
    };
    for (const row& r : rows) EXPECT_EQ(check_line("radio.rad", r.findings), r.line);
}

class diff_text_test : public ::testing::Test {
  protected:
    void SetUp() override {
        p.mode_array[1] = 'C';
        p.chan[1].convent = conv_type{};
        p.chan[1].convent.rx_freq = p.chan[1].convent.tx_freq = 450.0f;
        ASSERT_EQ(image_build(p, image_a), image_build_result::built);
        // a is a copy, so it goes on describing image_a while the tests change p.
        a = p;
    }
    // The differences of a from p, as p stands.
    std::string diff_after(bool bytes) {
        // EXPECT, because ASSERT cannot be used in a function that returns a value.
        EXPECT_EQ(image_build(p, image_b), image_build_result::built);
        b = p;
        return diff_text(image_a, a, image_b, b, bytes);
    }
    unsigned char image_a[e2_size], image_b[e2_size];
    personality p, a, b;
};

TEST_F(diff_text_test, TheSameImagesSayNothing) {
    EXPECT_EQ(diff_after(false), "");
    EXPECT_EQ(diff_after(true), "");
}

TEST_F(diff_text_test, LinesThenBytesThenTheSummary) {
    // Both settings differ from what a new personality holds. The timer byte goes from 06 to 03,
    // and monitoring clears one bit of its byte, C0 to 80. The lines follow the order of the
    // bytes, 0x0002 before 0x0005.
    p.time_out_time = 30;
    p.en_chan_mon = 0;
    EXPECT_EQ(diff_after(false),
              "Time out timer: 60 -> 30\nChannel monitoring: enabled -> disabled\n"
              "2 bytes differ, first at 0x0002\n");
    EXPECT_EQ(diff_after(true),
              "Time out timer: 60 -> 30\nChannel monitoring: enabled -> disabled\n"
              "0x0002: 06 -> 03 (Time out timer)\n"
              "0x0005: C0 -> 80 (Channel monitoring)\n"
              "2 bytes differ, first at 0x0002\n");
}

TEST_F(diff_text_test, ABytesTwoMeaningsAreBothGiven) {
    // A second channel takes space that was unused in image_a, so a byte there has one meaning in
    // each image and both are printed.
    p.mode_array[2] = 'C';
    p.chan[2].convent = conv_type{};
    const std::string text = diff_after(true);
    EXPECT_EQ(text.substr(0, text.find('\n')), "channel 2: not programmed -> conventional");
    EXPECT_NE(text.find("0x0004: 01 -> 02 (number of channels)\n"), std::string::npos) << text;
    EXPECT_NE(text.find("0x0048: FF -> 00 (unused / channel 2 Transmit Frequency)\n"),
              std::string::npos)
        << text;
    // A byte that only one image holds differs all the same.
    std::memcpy(image_b, image_a, e2_size);
    // 2000 is 0x07D0, far past the records of either image. The same personality is passed for
    // both sides, so no setting line comes first.
    image_b[2000] = 0x00;
    EXPECT_EQ(diff_text(image_a, a, image_b, a, true),
              "0x07D0: FF -> 00 (unused)\n1 byte differs, first at 0x07D0\n");
}

}  // namespace
