#include "fleet/radio_verify.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "cli/radio_fixture.h"
#include "encoding/eeprom_layout.h"

namespace {

using eeprom_layout::record_address;

TEST(RadioVerify, TheSameImageHasNoDifference) {
    fleet_template t;
    unsigned char radio[e2_size];
    std::memcpy(radio, t.image, e2_size);
    // Beyond the bytes a write sends the radio keeps what it had: not ours.
    radio[272] = 0x12;
    radio[2047] = 0x00;
    const verify_report r = compare_images(t.image, radio, 272, 5);
    EXPECT_EQ(r.first_address, -1);
    EXPECT_EQ(r.differing_bytes, 0);
    EXPECT_TRUE(r.lines.empty());
}

// A worn cell in channel 1's transmit word: one line, in the report's
// terms, with both frequencies. A bit the decode does not look at is told
// as the bytes.
TEST(RadioVerify, ADifferenceIsNamedInTheTechniciansTerms) {
    fleet_template t;
    unsigned char radio[e2_size];
    std::memcpy(radio, t.image, e2_size);
    radio[0x39] ^= 0x01;
    const verify_report r = compare_images(t.image, radio, 272, 5);
    EXPECT_EQ(r.first_address, 0x39);
    EXPECT_EQ(r.differing_bytes, 1);
    EXPECT_EQ(r.lines, std::vector<std::string>{
                           "0x0039 channel 1 Transmit Frequency: radio 450.8250, file 450.0250"});

    std::memcpy(radio, t.image, e2_size);
    radio[0x3A] ^= 0x01;
    EXPECT_EQ(
        compare_images(t.image, radio, 272, 5).lines,
        std::vector<std::string>{"0x003A channel 1 Transmit Frequency: radio 0x45, file 0x44"});
}

// The first difference's field and values stand apart from the lines (the
// full-screen verify words them for its help line), told even when no line
// is.
TEST(RadioVerify, TheFirstDifferenceIsKeptApart) {
    fleet_template t;
    unsigned char radio[e2_size];
    std::memcpy(radio, t.image, e2_size);
    radio[0x39] ^= 0x01;
    radio[0x3A] ^= 0x01;
    radio[2] ^= 0x01;
    for (int max_lines : {5, 0}) {
        SCOPED_TRACE(max_lines);
        const verify_report r = compare_images(t.image, radio, 272, max_lines);
        EXPECT_EQ(r.first.subject, "Time out timer");
        EXPECT_EQ(r.lines.size() + r.more_lines, 2u);
    }
    const verify_report r = compare_images(t.image, radio, 272, 0);
    EXPECT_EQ(r.first_address, 2);
    std::memcpy(radio, t.image, e2_size);
    radio[0x39] ^= 0x01;
    const verify_value first = compare_images(t.image, radio, 272, 0).first;
    EXPECT_EQ(first.subject, "channel 1 Transmit Frequency");
    EXPECT_EQ(first.radio, "450.8250");
    EXPECT_EQ(first.file, "450.0250");
    EXPECT_EQ(compare_images(t.image, t.image, 272, 5).first.subject, "");
}

// Radios of a round compare in their own threads at once: each compare
// decodes into personalities of its own, so every thread gets its own
// radio's line, whatever the others decode meanwhile.
TEST(RadioVerify, RadiosCompareAtOnceEachWithItsOwnValues) {
    const fleet_template t;
    constexpr int radios = 8;
    std::vector<std::array<unsigned char, e2_size>> images(radios);
    std::vector<std::vector<std::string>> lines(radios);
    std::vector<std::thread> threads;
    for (int i = 0; i < radios; ++i) {
        std::memcpy(images[i].data(), t.image, e2_size);
        images[i][record_address(2) + 1] = static_cast<unsigned char>(100 + i);  // channel 2 LTR ID
        threads.emplace_back([&, i] {
            for (int round = 0; round < 20; ++round)
                lines[i] = compare_images(t.image, images[i].data(), 272, 5).lines;
        });
    }
    for (std::thread& th : threads) th.join();
    for (int i = 0; i < radios; ++i)
        EXPECT_EQ(lines[i], std::vector<std::string>{"0x0041 channel 2 LTR ID code: radio " +
                                                     std::to_string(100 + i) + ", file 7"})
            << "radio " << i;
}

// Several fields: one line each, a field's bytes together, the first ones
// told and the rest counted; an ID byte names the trunked channel's field.
TEST(RadioVerify, ManyDifferencesAreCountedBeyondTheFirst) {
    fleet_template t;
    unsigned char radio[e2_size];
    std::memcpy(radio, t.image, e2_size);
    radio[0x38] ^= 0x10;  // channel 1 transmit word, two of its bytes
    radio[0x3A] ^= 0x01;
    radio[record_address(2) + 1] = 42;  // channel 2 LTR ID
    for (int a = record_address(4); a < record_address(5); ++a) radio[a] ^= 0x80;
    const verify_report r = compare_images(t.image, radio, 272, 3);
    EXPECT_EQ(r.first_address, 0x38);
    EXPECT_EQ(r.differing_bytes, 2 + 1 + 16);
    ASSERT_EQ(r.lines.size(), 3u);
    EXPECT_EQ(r.lines[0].substr(0, 36), "0x0038 channel 1 Transmit Frequency:");
    EXPECT_EQ(r.lines[1], "0x0041 channel 2 LTR ID code: radio 42, file 7");
    // A byte of several fields names those that differ.
    EXPECT_EQ(r.lines[2], "0x0060 channel 4 Include in scan list?: radio 1, file 0");
    EXPECT_GT(r.more_lines, 0);
}

// An image the reader refuses still gets its bytes named.
TEST(RadioVerify, ARefusedRadioImageShowsTheBytes) {
    fleet_template t;
    unsigned char radio[e2_size];
    std::memcpy(radio, t.image, e2_size);
    radio[12] = 0x09;  // a reference divider the reader insists on
    const verify_report r = compare_images(t.image, radio, 272, 5);
    ASSERT_EQ(r.lines.size(), 1u);
    EXPECT_EQ(r.lines[0].substr(0, 7), "0x000C ");
    EXPECT_EQ(r.lines[0], "0x000C reference divider: radio 0x09, file 0x08");
}

}  // namespace

namespace {

// A byte of bits holds several fields: the line names each that differs,
// by the fields the layout puts in that byte of that kind of record.
TEST(RadioVerify, AByteOfFlagsNamesEachFieldThatDiffers) {
    fleet_template t;
    unsigned char radio[e2_size];
    std::memcpy(radio, t.image, e2_size);
    radio[record_address(1)] ^= 0xC0;      // scan list and busy lock-out
    radio[record_address(2) + 7] ^= 0x80;  // the trunked channel's call LED
    EXPECT_EQ(compare_images(t.image, radio, 272, 5).lines,
              (std::vector<std::string>{
                  "0x0030 channel 1 Busy channel lock-out: radio 1, file 0; channel 1 Include "
                  "in scan list?: radio 1, file 0",
                  "0x0047 channel 2 Call LED: radio 1, file 0"}));
}

}  // namespace
