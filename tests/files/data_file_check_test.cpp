/*
 * Feeds byte images to check_data_file and compares its findings: the refusals, the save_back
 * remark and the counts of channels, systems and bytes. Images a save can produce come from built,
 * which runs image_build on a personality; those a save would not produce come from hand_made or
 * from with, which changes single bytes. The later tests set the verdict beside image_problems,
 * the list the loader refuses by, so that the two cannot drift apart in faults, order or number.
 */
#include "files/data_file_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "encoding/eeprom_image.h"
#include "encoding/eeprom_layout.h"
#include "encoding/personality.h"
#include "files/personality_diff.h"
#include "support/random_personality.h"

namespace {

using namespace eeprom_layout;
using bytes = std::vector<unsigned char>;

// The image of the personality that setup leaves, built as a save builds it.
bytes built(const std::function<void(personality&)>& setup) {
    // A fresh personality for each image, so nothing set up for one row reaches another. The build
    // is checked with EXPECT because ASSERT cannot be used in a function that returns a value.
    personality p;
    setup(p);
    bytes image(e2_size);
    EXPECT_EQ(image_build(p, image.data()), image_build_result::built);
    return image;
}

void conventional_channels(personality& p, int n) {
    // Channels count from 1. Later calls may override single channels, as the rows do that turn
    // one into 'U' or add trunked channels above n.
    for (int ch = 1; ch <= n; ++ch) {
        p.mode_array[ch] = 'C';
        p.chan[ch].convent = conv_type{};
        p.chan[ch].convent.rx_freq = p.chan[ch].convent.tx_freq = 450.0f;
    }
}

void trunked_channel(personality& p, int ch, int system) {
    p.mode_array[ch] = 'T';
    p.chan[ch].ltr = ltr_type{};
    // System 0 means that the channel names no system; such a channel takes a record but brings no
    // repeater table with it.
    p.chan[ch].ltr.sys_num = system;
}

void systems_in_use(personality& p, int n) {
    // Marking a system in use is not enough to get it into an image: how many are written depends
    // on the systems that trunked channels name.
    for (int s = 1; s <= n; ++s) p.sys_freq_table[s].sys_used = 1;
}

// Header of an empty personality, then n trunked records naming system,
// the repeater table after them, erased.
bytes hand_made(int n, int system) {
    // Goes round image_build on purpose, so the result may name systems whose repeaters do not
    // fit, such as 14 with a single channel.
    bytes image = built([](personality&) {});
    image[channel_count_address] = static_cast<unsigned char>(n);
    for (int ch = 1; ch <= n; ++ch) {
        // The template is copied first and the system number set afterwards; the other way round
        // the copy would overwrite it.
        std::memcpy(&image[record_address(ch)], ltr_template, record_size);
        image[record_address(ch) + sys_num_offset] = static_cast<unsigned char>(system);
    }
    // The table follows the last record, low byte of its address first: one channel gives 48 + 16
    // = 64, stored as 40 00.
    const int start = table_start_for(n);
    image[table_start_address] = static_cast<unsigned char>(start & 0xFF);
    image[table_start_address + 1] = static_cast<unsigned char>(start >> 8);
    return image;
}

// The image is taken by value, so a shared one such as good stays unchanged and calls can be
// nested to alter several bytes.
bytes with(bytes image, int address, unsigned char value) {
    image[address] = value;
    return image;
}

data_file_findings check(const bytes& b) {
    return check_data_file(b.data(), b.size());
}

TEST(check_data_file, WhatAFileHolds) {
    struct row {
        const char* what;
        bytes image;
        int channels, conventional, trunked, systems, bytes_used;
    };
    // bytes_used is 48 for the header, 16 for each channel and 144 for each system that counts.
    const row rows[] = {
        {"no channels", built([](personality&) {}), 0, 0, 0, 0, 48},
        {"conventional only, systems defined but never written", built([](personality& p) {
             conventional_channels(p, 12);
             // No trunked channel names a system, so the three in use count as 0 and add no bytes.
             systems_in_use(p, 3);
         }),
         12, 12, 0, 0, 48 + 16 * 12},
        {"mixed", built([](personality& p) {
             conventional_channels(p, 8);
             trunked_channel(p, 9, 3);
             trunked_channel(p, 10, 1);
             // The highest system named is 3, so 1 to 3 all count although no channel names 2: 48
             // + 160 + 432 = 640 bytes.
             systems_in_use(p, 3);
         }),
         10, 8, 2, 3, 48 + 16 * 10 + 144 * 3},
        {"trunked channels naming no system",
         built([](personality& p) { trunked_channel(p, 1, 0); }), 1, 0, 1, 0, 64},
        {"channels after the first unprogrammed one are no part of it", built([](personality& p) {
             conventional_channels(p, 5);
             // Channel 3 ends the list, so channels 4 and 5 are dropped with it and two remain: 48
             // + 32 = 80 bytes.
             p.mode_array[3] = 'U';
         }),
         2, 2, 0, 0, 80},
        {"the largest that fits: 7 channels, 13 systems", built([](personality& p) {
             conventional_channels(p, 6);
             trunked_channel(p, 7, 13);
             // 48 + 112 + 1872 = 2032 bytes. In the terms of the save limit this is 7 + 9 x 13 =
             // 124, exactly the most allowed.
             systems_in_use(p, 13);
         }),
         7, 6, 1, 13, 2032},
    };
    for (const row& r : rows) {
        const data_file_findings f = check(r.image);
        // front() is safe on an empty list here because the message is evaluated only when the
        // expectation fails.
        EXPECT_TRUE(f.refusals.empty()) << r.what << ": " << f.refusals.front();
        EXPECT_EQ(f.save_back, "") << r.what;
        EXPECT_EQ(f.channels, r.channels) << r.what;
        EXPECT_EQ(f.conventional, r.conventional) << r.what;
        EXPECT_EQ(f.trunked, r.trunked) << r.what;
        EXPECT_EQ(f.systems, r.systems) << r.what;
        EXPECT_EQ(f.bytes_used, r.bytes_used) << r.what;
    }
}

TEST(check_data_file, EveryReasonWhyNot) {
    // Three channels and two systems, with the repeater table at 48 + 3 x 16 = 96. Most of the
    // faults below are one or two bytes changed in a copy of this image.
    const bytes good = built([](personality& p) {
        conventional_channels(p, 2);
        trunked_channel(p, 3, 2);
        systems_in_use(p, 2);
    });
    bytes erased(e2_size, 0xFF);
    using reasons = std::vector<std::string>;
    struct row {
        const char* what;
        bytes image;
        reasons expected;
    };
    // A wrong size is the sole reason given, whatever the bytes hold. The end address is table
    // start plus 144 for each system up to the one named: 0x0040 + 14 x 144 = 0x0820. It is not
    // cut to 16 bits, so 0xFFFF + 2 x 144 gives 0x1011F rather than wrapping to a small address
    // that would seem to fit.
    const row rows[] = {
        {"empty", bytes{}, {"not a data file (0 bytes, a data file has 2048)"}},
        {"short", bytes(1024, 0xFF), {"not a data file (1024 bytes, a data file has 2048)"}},
        {"one byte long",
         with(bytes(2049, 0xFF), 0, 0xC5),
         {"not a data file (2049 bytes, a data file has 2048)"}},
        {"another reference",
         with(good, 12, 0x09),
         {"reference divider bytes 0x000C-0x000F are 09 01 0A 01, this radio's are 08 01 0A 01 "
          "(made for another reference frequency, read from an erased radio, or no data file at "
          "all)"}},
        {"an erased radio: reference and channel count",
         erased,
         {"reference divider bytes 0x000C-0x000F are FF FF FF FF, this radio's are 08 01 0A 01 "
          "(made for another reference frequency, read from an erased radio, or no data file at "
          "all)",
          "holds 255 channels (byte 0x0004), the radio has 50"}},
        {"too many channels",
         with(good, channel_count_address, 51),
         {"holds 51 channels (byte 0x0004), the radio has 50"}},
        {"a system above 99",
         with(good, record_address(3) + sys_num_offset, 120),
         {"channel 3 names system 120, the radio has systems 1 to 99"}},
        {"repeaters past the end",
         hand_made(1, 14),
         {"channel 1 names system 14, whose repeaters would end at 0x0820, past the 2048 bytes "
          "of the image (repeater table at 0x0040)"}},
        {"no repeater table start",
         with(with(good, table_start_address, 0xFF), table_start_address + 1, 0xFF),
         {"channel 3 names system 2, whose repeaters would end at 0x1011F, past the 2048 bytes of "
          "the image (repeater table at 0xFFFF)"}},
    };
    for (const row& r : rows) {
        const data_file_findings f = check(r.image);
        EXPECT_EQ(f.refusals, r.expected) << r.what;
        // The remark about saving back is kept for files that load; a refused file has none.
        EXPECT_EQ(f.save_back, "") << r.what;
    }
}

TEST(check_data_file, AFileThatLoadsButCannotBeSavedBack) {
    // 8 channels naming system 13: the table ends at 2048, inside the
    // image, but a saved image must end it below 2047.
    const data_file_findings f = check(hand_made(8, 13));
    EXPECT_TRUE(f.refusals.empty());
    // 8 + 9 x 13 = 125, one above the limit of 124. With seven channels it is 124, which is why
    // the last check of this test finds no remark.
    EXPECT_EQ(f.save_back,
              "cannot be saved back as it stands: its channels name systems up to 13, so systems 1 "
              "to 13 all count, and 8 channels with 13 systems need 2048 bytes, past the limit of "
              "a saved image (channels + 9 x systems at most 124)");
    // The counts are filled in even though the file cannot be saved back.
    EXPECT_EQ(f.channels, 8);
    EXPECT_EQ(f.trunked, 8);
    EXPECT_EQ(f.systems, 13);
    EXPECT_EQ(f.bytes_used, 2048);
    // One channel fewer fits.
    EXPECT_EQ(check(hand_made(7, 13)).save_back, "");
}

TEST(check_data_file, NothingCarriesFromOneCheckToTheNext) {
    // The check decodes into a personality of its own each time: what one
    // file held never shows in the findings of another.
    const bytes unsaveable = hand_made(8, 13);
    // 50 conventional channels and no systems, so any trunked channel or system left over from the
    // other image would show up in the second result.
    const bytes full = built([](personality& p) { conventional_channels(p, 50); });
    const data_file_findings first = check(full);
    // The result is dropped on purpose; the call matters only for standing between the two checks
    // of full.
    check(unsaveable);
    const data_file_findings again = check(full);
    EXPECT_EQ(again.channels, first.channels);
    EXPECT_EQ(again.conventional, first.conventional);
    EXPECT_EQ(again.trunked, first.trunked);
    EXPECT_EQ(again.systems, first.systems);
    EXPECT_EQ(again.bytes_used, first.bytes_used);
    EXPECT_EQ(again.save_back, first.save_back);
}

// Whatever the bytes, a file check accepts is one the loader accepts too,
// and every image this program saves is accepted.
TEST(check_data_file, AcceptsWhatTheLoaderAcceptsAndEverySavedImage) {
    // A fixed seed gives the same sequence on every run with the same library, so the round number
    // in a failure message is enough to find the image again.
    std::mt19937 rng(11);
    personality p;
    for (int round = 0; round < 400; ++round) {
        random_personality(rng, p);
        bytes image(e2_size);
        ASSERT_EQ(image_build(p, image.data()), image_build_result::built);
        EXPECT_TRUE(check(image).refusals.empty()) << round;
        for (int flips = 0; flips < 3; ++flips)
            image[rng() % (48 + 16 * 8)] = static_cast<unsigned char>(rng());
        // The test goes one way: what the check accepts, the loader must accept. Images that the
        // check refuses are not looked at further.
        if (check(image).refusals.empty()) {
            EXPECT_TRUE(image_problems(image.data()).empty()) << round;
        }
    }
}

// The check's reasons are the words for the one list the loader refuses
// by: each fault alone and several at once, in the same order and number.
TEST(data_file_refusals, WordTheReasonsTheRadioRefusesAnImageBy) {
    const bytes good = built([](personality& p) {
        conventional_channels(p, 2);
        trunked_channel(p, 3, 2);
        systems_in_use(p, 2);
    });
    // Everything at once: another reference, 51 channels, channel 3 naming
    // system 120 and channel 4 a system whose repeaters run past the end.
    bytes several = with(with(good, 12, 0x09), channel_count_address, 51);
    several[record_address(3) + sys_num_offset] = 120;
    // good programs three channels, so record 4 needs the whole trunked template before a system
    // number in it means anything. The table start is still 0x0060, which puts the end for system
    // 14 at 0x0060 + 2016 = 0x0840.
    std::memcpy(&several[record_address(4)], ltr_template, record_size);
    several[record_address(4) + sys_num_offset] = 14;
    // Kept in a named string because the rows store bare pointers to its text, which must stay
    // valid until the loop is done.
    const std::string reference_09 =
        "reference divider bytes 0x000C-0x000F are 09 01 0A 01, this radio's are 08 01 0A 01 "
        "(made for another reference frequency, read from an erased radio, or no data file at "
        "all)";
    struct reason {
        image_fault fault;
        // channel is 0 for a fault of the image as a whole. value holds the offending number, the
        // channel count or the system named, and is 0 for the reference, whose bytes appear only
        // in the words.
        int channel, value;
        const char* words;
    };
    struct row {
        const char* what;
        bytes image;
        std::vector<reason> reasons;
    };
    const row rows[] = {
        {"a good image", good, {}},
        {"another reference",
         with(good, 12, 0x09),
         {{image_fault::reference_mismatch, 0, 0, reference_09.c_str()}}},
        {"51 channels",
         with(good, channel_count_address, 51),
         {{image_fault::too_many_channels, 0, 51,
           "holds 51 channels (byte 0x0004), the radio has 50"}}},
        {"a system above 99",
         with(good, record_address(3) + sys_num_offset, 120),
         {{image_fault::system_number, 3, 120,
           "channel 3 names system 120, the radio has systems 1 to 99"}}},
        {"repeaters past the end",
         hand_made(1, 14),
         {{image_fault::repeaters_past_end, 1, 14,
           "channel 1 names system 14, whose repeaters would end at 0x0820, past the 2048 bytes "
           "of the image (repeater table at 0x0040)"}}},
        {"several",
         several,
         {{image_fault::reference_mismatch, 0, 0, reference_09.c_str()},
          {image_fault::too_many_channels, 0, 51,
           "holds 51 channels (byte 0x0004), the radio has 50"},
          {image_fault::system_number, 3, 120,
           "channel 3 names system 120, the radio has systems 1 to 99"},
          {image_fault::repeaters_past_end, 4, 14,
           "channel 4 names system 14, whose repeaters would end at 0x0840, past the 2048 bytes "
           "of the image (repeater table at 0x0060)"}}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const std::vector<image_problem> problems = image_problems(r.image.data());
        const std::vector<std::string> refusals = data_file_refusals(r.image.data());
        EXPECT_EQ(refusals.empty(), problems.empty());
        // Both sizes are asserted, not just expected, because the loop indexes the two lists by
        // the expected length and would run past the end of a shorter one.
        ASSERT_EQ(problems.size(), r.reasons.size());
        ASSERT_EQ(refusals.size(), r.reasons.size());
        for (std::size_t i = 0; i < r.reasons.size(); ++i) {
            EXPECT_EQ(problems[i].fault, r.reasons[i].fault) << i;
            EXPECT_EQ(problems[i].channel, r.reasons[i].channel) << i;
            EXPECT_EQ(problems[i].value, r.reasons[i].value) << i;
            // Comparing by position ties sentence i to problem i, so the right words in a
            // different order fail too.
            EXPECT_EQ(refusals[i], r.reasons[i].words) << i;
        }
    }
}

}  // namespace
