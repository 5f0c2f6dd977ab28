/*
 * Drives the menu's file operations with scripted keys and checks what they leave on screen, in
 * the menu's saved copy of it and on disk. Each test starts from a freshly started menu in a
 * scratch directory, queues a menu key with the answers its dialog needs, then runs one
 * main_menu_step. The step must return true, and an empty key queue afterwards shows that the
 * operation read the whole script.
 */
#include "shell/menu_file_keys.h"

#include <cstring>
#include <filesystem>
#include <string>

#include "encoding/personality.h"
#include "support/console_fixture.h"
#include "support/scratch_dir.h"
#include "ui/keys.h"
#include "ui/text_functions.h"

namespace {

class menu_file_keys : public console_test {
  protected:
    void SetUp() override {
        console_test::SetUp();
        // Entered before any operation runs, so that relative names such as fleet.rad and
        // radio.txt land in the scratch directory.
        dir.enter();
        main_menu_start(ctx);
    }
    std::string buffer_text(int col, int row, int len) const {
        std::string s;
        for (int c = col; c < col + len; ++c)
            s.push_back(static_cast<char>(ctx.main_screen[((row - 1) * screen_cols + c - 1) * 2]));
        return s;
    }
    // Row 16 as shown and as kept for the next return to the menu.
    void expect_file_name(const std::string& name) {
        // Padding to the full 33 cells also catches remains of a longer earlier name; fleet.rad
        // gets 24 blanks. The name must not exceed 33 characters, or the unsigned subtraction
        // wraps.
        std::string field = name + std::string(33 - name.size(), ' ');
        EXPECT_TRUE(shows(17, 16, field, white, blue));
        EXPECT_EQ(buffer_text(17, 16, 33), field);
        EXPECT_EQ(text_at(55, 16, 11), "Using: COM1");
    }

    scratch_dir dir;
    static inline menu_context ctx;
};

// '6' and '7' show the name the dialog ended with, typed or refused.
TEST_F(menu_file_keys, SaveAndLoadShowTheFileName) {
    keys({'6', key_cr});
    type("fleet.rad\r");
    keys({'W'});
    EXPECT_TRUE(main_menu_step(ctx));
    EXPECT_STREQ(ctx.curr_file, "fleet.rad");
    EXPECT_EQ(dir.read("fleet.rad").size(), static_cast<std::size_t>(e2_size));
    expect_file_name("fleet.rad");

    dir.write("short.rad", std::string(2047, 'x'));
    keys({'7', key_cr});
    type("short.rad\r");
    keys({'R', 'x'});
    EXPECT_TRUE(main_menu_step(ctx));
    EXPECT_STREQ(ctx.curr_file, "short.rad");
    expect_file_name("short.rad");
    EXPECT_EQ(backend.keys_left(), 0u);
}

TEST_F(menu_file_keys, ReportAndListingPutTheMenuBack) {
    unsigned char before[screen_buffer_size];
    // Taken once, so all four rounds compare with the same screen and a leftover from one cannot
    // become the next one's reference.
    save_whole_screen(before);
    for (int key : {'w', 'W', 'x', 'X'}) {
        SCOPED_TRACE(static_cast<char>(key));
        keys({key, 'k'});
        EXPECT_TRUE(main_menu_step(ctx));
        unsigned char after[screen_buffer_size];
        save_whole_screen(after);
        EXPECT_EQ(std::memcmp(before, after, screen_save_bytes), 0);
        EXPECT_TRUE(clock.tones.empty());
    }
    EXPECT_TRUE(std::filesystem::exists(dir / "radio.txt"));
    EXPECT_EQ(backend.keys_left(), 0u);
}

// The listing is white on blue whatever ran before it: every return to the
// menu leaves the colours the main screen is drawn in.
TEST_F(menu_file_keys, ListingIsWhiteOnBlueAfterEveryOperation) {
    const int before_listing[][2] = {{'6', key_esc}, {'7', key_esc}, {'2', key_esc}, {'3', key_esc},
                                     {'4', key_esc}, {'@', key_esc}, {'8', key_esc}};
    for (const auto& op : before_listing) {
        SCOPED_TRACE(static_cast<char>(op[0]));
        keys({op[0], op[1]});
        EXPECT_TRUE(main_menu_step(ctx));
        // No cell has attribute -1, so the check below fails if the listing never appeared.
        int listing_attr = -1;
        keys({'X'});
        // The colour has to be sampled while the listing is up, before k lets the menu return and
        // cover it.
        backend.push_keys_when(
            [&] {
                if (text_at(1, 1, 25) != "The current directory is ") return false;
                listing_attr = attr_at(1, 1);
                return true;
            },
            {'k'});
        EXPECT_TRUE(main_menu_step(ctx));
        EXPECT_EQ(listing_attr, attr_of(white, blue));
    }
    EXPECT_EQ(backend.keys_left(), 0u);
}

}  // namespace
