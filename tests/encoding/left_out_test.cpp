#include "encoding/left_out.h"

#include <gtest/gtest.h>

#include <string>

#include "editors/system_list.h"
#include "encoding/personality.h"

namespace {

void conventional(personality& p, int ch) {
    p.mode_array[ch] = 'C';
    p.chan[ch].convent = conv_type{};
}
void trunked(personality& p, int ch, int sys_num) {
    p.mode_array[ch] = 'T';
    p.chan[ch].ltr = ltr_type{};
    p.chan[ch].ltr.sys_num = sys_num;
}
void use_system(personality& p, int s) {
    p.sys_freq_table[s].sys_used = 1;
}

// F1 in the system list, which edits the full-screen program's own
// personality: p is handed to it and taken back.
void insert_system(personality& p, int system) {
    sys_list_maint(p, cmd_insert, &system);
}

// What the image's counting leaves out, in the words the help line shows.
TEST(left_out, NamesWhatTheImageCannotCarry) {
    struct row {
        const char* what;
        void (*prepare)(personality& p);
        int channels;
        int systems;
        const char* text;
    };
    const row rows[] = {
        {"nothing programmed", [](personality&) {}, 0, 0, ""},
        {"a full run",
         [](personality& p) {
             for (int ch = 1; ch <= num_channels; ++ch) conventional(p, ch);
         },
         0, 0, ""},
        {"a channel above an unprogrammed one",
         [](personality& p) {
             conventional(p, 1);
             conventional(p, 3);
         },
         1, 0, "channel 3"},
        {"runs of channels, trunked ones too",
         [](personality& p) {
             conventional(p, 1);
             for (int ch : {5, 6, 9}) conventional(p, ch);
             trunked(p, 7, 1);
             trunked(p, 50, 1);
         },
         5, 0, "channels 5-7, 9, 50"},
        {"systems with no trunked channel",
         [](personality& p) {
             conventional(p, 1);
             use_system(p, 1);
             use_system(p, 2);
         },
         0, 2, "systems 1-2"},
        {"the only trunked channel above the gap",
         [](personality& p) {
             conventional(p, 1);
             trunked(p, 3, 1);
             use_system(p, 1);
         },
         1, 1, "channel 3 and system 1"},
        {"a system after an unused one",
         [](personality& p) {
             trunked(p, 1, 1);
             use_system(p, 1);
             use_system(p, 3);
         },
         0, 1, "system 3"},
        {"F1 on system 1 of three",
         [](personality& p) {
             trunked(p, 1, 2);
             for (int s = 1; s <= 3; ++s) use_system(p, s);
             insert_system(p, 1);
         },
         0, 2, "systems 3-4"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        personality tested;
        r.prepare(tested);
        const left_out_records left = image_left_out(tested);
        EXPECT_EQ(left.channels, r.channels);
        EXPECT_EQ(left.systems, r.systems);
        EXPECT_EQ(left_out_text(left, 80), r.text);
    }
}

// The most scattered personality: every other channel from 2 and every
// other system from 1, none of them carried. The text keeps within any
// width down to the two counts, and shows as many runs as fit.
TEST(left_out, TextFitsTheWidthItIsGiven) {
    personality p;
    for (int ch = 2; ch <= num_channels; ch += 2) conventional(p, ch);
    for (int s = 1; s <= num_systems; s += 2) use_system(p, s);
    const left_out_records left = image_left_out(p);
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
