#include "encoding/left_out.h"

#include <gtest/gtest.h>

#include <string>

#include "editors/system_list.h"
#include "encoding/personality.h"

namespace {

void conventional(int ch) {
    mode_array[ch] = 'C';
    chan[ch].convent = conv_type{};
}
void trunked(int ch, int sys_num) {
    mode_array[ch] = 'T';
    chan[ch].ltr = ltr_type{};
    chan[ch].ltr.sys_num = sys_num;
}
void use_system(int s) {
    sys_freq_table[s].sys_used = 1;
}

class left_out_test : public ::testing::Test {
  protected:
    void SetUp() override { personality_clear(); }
    void TearDown() override { personality_clear(); }
};

// What the image's counting leaves out, in the words the help line shows.
TEST_F(left_out_test, NamesWhatTheImageCannotCarry) {
    struct row {
        const char* what;
        void (*prepare)();
        int channels;
        int systems;
        const char* text;
    };
    const row rows[] = {
        {"nothing programmed", [] {}, 0, 0, ""},
        {"a full run",
         [] {
             for (int ch = 1; ch <= num_channels; ++ch) conventional(ch);
         },
         0, 0, ""},
        {"a channel above an unprogrammed one",
         [] {
             conventional(1);
             conventional(3);
         },
         1, 0, "channel 3"},
        {"runs of channels, trunked ones too",
         [] {
             conventional(1);
             for (int ch : {5, 6, 9}) conventional(ch);
             trunked(7, 1);
             trunked(50, 1);
         },
         5, 0, "channels 5-7, 9, 50"},
        {"systems with no trunked channel",
         [] {
             conventional(1);
             use_system(1);
             use_system(2);
         },
         0, 2, "systems 1-2"},
        {"the only trunked channel above the gap",
         [] {
             conventional(1);
             trunked(3, 1);
             use_system(1);
         },
         1, 1, "channel 3 and system 1"},
        {"a system after an unused one",
         [] {
             trunked(1, 1);
             use_system(1);
             use_system(3);
         },
         0, 1, "system 3"},
        {"F1 on system 1 of three",
         [] {
             trunked(1, 2);
             for (int s = 1; s <= 3; ++s) use_system(s);
             int system = 1;
             sys_list_maint(live_personality(), cmd_insert, &system);
         },
         0, 2, "systems 3-4"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        personality_clear();
        r.prepare();
        const left_out_records left = image_left_out();
        EXPECT_EQ(left.channels, r.channels);
        EXPECT_EQ(left.systems, r.systems);
        EXPECT_EQ(left_out_text(left, 80), r.text);
    }
}

// The most scattered personality: every other channel from 2 and every
// other system from 1, none of them carried. The text keeps within any
// width down to the two counts, and shows as many runs as fit.
TEST_F(left_out_test, TextFitsTheWidthItIsGiven) {
    for (int ch = 2; ch <= num_channels; ch += 2) conventional(ch);
    for (int s = 1; s <= num_systems; s += 2) use_system(s);
    const left_out_records left = image_left_out();
    ASSERT_EQ(left.channels, 25);
    ASSERT_EQ(left.systems, 50);

    for (std::size_t width = 26; width <= 400; ++width) {
        const std::string text = left_out_text(left, width);
        EXPECT_LE(text.size(), width) << text;
        EXPECT_NE(text.find(" and "), std::string::npos) << text;
    }
    EXPECT_EQ(left_out_text(left, 26), "25 channels and 50 systems");
    // The widths the help line leaves for the programming and the save.
    EXPECT_EQ(left_out_text(left, 45), "channels 2, 4, ... (25 in all) and 50 systems");
    EXPECT_EQ(left_out_text(left, 57), "channels 2, 4, 6, 8, 10, ... (25 in all) and 50 systems");
    const std::string whole = left_out_text(left, 400);
    EXPECT_EQ(whole.find("in all"), std::string::npos);
    EXPECT_EQ(whole.rfind("channels 2, 4, 6, ", 0), 0u) << whole;
    EXPECT_NE(whole.find(", 50 and systems 1, 3, "), std::string::npos) << whole;
    EXPECT_EQ(whole.substr(whole.size() - 6), "97, 99");
}

}  // namespace
