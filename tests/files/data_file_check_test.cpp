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
bytes built(const std::function<void()>& setup) {
    personality_clear();
    setup();
    bytes image(e2_size);
    EXPECT_EQ(image_build(image.data()), 0);
    return image;
}

void conventional_channels(int n) {
    for (int ch = 1; ch <= n; ++ch) {
        mode_array[ch] = 'C';
        chan[ch].convent = conv_type{};
        chan[ch].convent.rx_freq = chan[ch].convent.tx_freq = 450.0f;
    }
}

void trunked_channel(int ch, int system) {
    mode_array[ch] = 'T';
    chan[ch].ltr = ltr_type{};
    chan[ch].ltr.sys_num = system;
}

void systems_in_use(int n) {
    for (int s = 1; s <= n; ++s) sys_freq_table[s].sys_used = 1;
}

// Header of an empty personality, then n trunked records naming system,
// the repeater table after them, erased.
bytes hand_made(int n, int system) {
    bytes image = built([] {});
    image[channel_count_address] = static_cast<unsigned char>(n);
    for (int ch = 1; ch <= n; ++ch) {
        std::memcpy(&image[record_address(ch)], ltr_template, record_size);
        image[record_address(ch) + sys_num_offset] = static_cast<unsigned char>(system);
    }
    const int start = table_start_for(n);
    image[table_start_address] = static_cast<unsigned char>(start & 0xFF);
    image[table_start_address + 1] = static_cast<unsigned char>(start >> 8);
    return image;
}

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
    const row rows[] = {
        {"no channels", built([] {}), 0, 0, 0, 0, 48},
        {"conventional only, systems defined but never written", built([] {
             conventional_channels(12);
             systems_in_use(3);
         }),
         12, 12, 0, 0, 48 + 16 * 12},
        {"mixed", built([] {
             conventional_channels(8);
             trunked_channel(9, 3);
             trunked_channel(10, 1);
             systems_in_use(3);
         }),
         10, 8, 2, 3, 48 + 16 * 10 + 144 * 3},
        {"trunked channels naming no system", built([] { trunked_channel(1, 0); }), 1, 0, 1, 0, 64},
        {"channels after the first unprogrammed one are no part of it", built([] {
             conventional_channels(5);
             mode_array[3] = 'U';
         }),
         2, 2, 0, 0, 80},
        {"the largest that fits: 7 channels, 13 systems", built([] {
             conventional_channels(6);
             trunked_channel(7, 13);
             systems_in_use(13);
         }),
         7, 6, 1, 13, 2032},
    };
    for (const row& r : rows) {
        const data_file_findings f = check(r.image);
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
    const bytes good = built([] {
        conventional_channels(2);
        trunked_channel(3, 2);
        systems_in_use(2);
    });
    bytes erased(e2_size, 0xFF);
    using reasons = std::vector<std::string>;
    struct row {
        const char* what;
        bytes image;
        reasons expected;
    };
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
        EXPECT_EQ(f.save_back, "") << r.what;
    }
}

TEST(check_data_file, AFileThatLoadsButCannotBeSavedBack) {
    // 8 channels naming system 13: the table ends at 2048, inside the
    // image, but a saved image must end it below 2047.
    const data_file_findings f = check(hand_made(8, 13));
    EXPECT_TRUE(f.refusals.empty());
    EXPECT_EQ(f.save_back,
              "cannot be saved back as it stands: its channels name systems up to 13, so systems 1 "
              "to 13 all count, and 8 channels with 13 systems need 2048 bytes, past the limit of "
              "a saved image (channels + 9 x systems at most 124)");
    EXPECT_EQ(f.channels, 8);
    EXPECT_EQ(f.trunked, 8);
    EXPECT_EQ(f.systems, 13);
    EXPECT_EQ(f.bytes_used, 2048);
    // One channel fewer fits.
    EXPECT_EQ(check(hand_made(7, 13)).save_back, "");
}

TEST(check_data_file, ThePersonalityBeingEditedStaysAsItWas) {
    const bytes unsaveable = hand_made(8, 13);
    const bytes full = built([] { conventional_channels(50); });
    std::mt19937 rng(7);
    random_personality(rng);
    personality_copy before;
    personality_save(before);
    check(unsaveable);
    check(full);
    personality_copy after;
    personality_save(after);
    EXPECT_TRUE(personality_differences(before, after).empty());
}

// Whatever the bytes, a file check accepts is one the loader accepts too,
// and every image this program saves is accepted.
TEST(check_data_file, AcceptsWhatTheLoaderAcceptsAndEverySavedImage) {
    std::mt19937 rng(11);
    for (int round = 0; round < 400; ++round) {
        random_personality(rng);
        bytes image(e2_size);
        ASSERT_EQ(image_build(image.data()), 0);
        EXPECT_TRUE(check(image).refusals.empty()) << round;
        for (int flips = 0; flips < 3; ++flips)
            image[rng() % (48 + 16 * 8)] = static_cast<unsigned char>(rng());
        if (check(image).refusals.empty()) {
            EXPECT_EQ(image_refusal(image.data()), nullptr) << round;
        }
    }
}

}  // namespace
