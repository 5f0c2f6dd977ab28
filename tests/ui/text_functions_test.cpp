/*
 * Checks drawing, prompts, key reading and beeps by their effect on a console, and a clock, that
 * the fixture lets a test inspect. A test sets up text, a window or queued keys, makes the call,
 * then reads cells and attributes back by 1-based position on the 80 by 25 screen. The cursor
 * counts from the corner of the current window instead, so the tests that set a window convert
 * between the two.
 */
#include "ui/text_functions.h"

#include "support/console_fixture.h"
#include "ui/keys.h"

namespace {

using text_functions = console_test;

TEST_F(text_functions, BoxReachingLastCellDoesNotScroll) {
    console::goto_xy(1, 1);
    // A scroll caused by the corner at (80, 25) would push this marker off the top row.
    console::write_text("top line");
    box(70, 20, 80, 25, light_grey, blue);
    EXPECT_EQ(console::cell_at(80, 25).ch, 0xBC);
    EXPECT_EQ(console::cell_at(70, 25).ch, 0xC8);
    EXPECT_EQ(console::cell_at(80, 20).ch, 0xBB);
    EXPECT_EQ(console::cell_at(70, 20).ch, 0xC9);
    EXPECT_EQ(text_at(1, 1, 8), "top line");  // nothing scrolled
    EXPECT_EQ(attr_at(80, 25), attr_of(blue, light_grey));
    // The box leaves the whole screen as window and its colours current.
    text_info ti;
    console::get_text_info(&ti);
    EXPECT_EQ(ti.winleft, 1);
    EXPECT_EQ(ti.wintop, 1);
    EXPECT_EQ(ti.winright, 80);
    EXPECT_EQ(ti.winbottom, 25);
    EXPECT_EQ(ti.attribute, attr_of(blue, light_grey));
}

TEST_F(text_functions, BoxFrameAndFill) {
    box(10, 10, 14, 13, light_grey, blue);
    // Columns 10 to 14 and rows 10 to 13 make five by four cells. The inner cells hold code 0,
    // which text_at has to return as blanks.
    const char* rows[] = {"\xC9\xCD\xCD\xCD\xBB", "\xBA   \xBA", "\xBA   \xBA",
                          "\xC8\xCD\xCD\xCD\xBC"};
    for (int r = 0; r < 4; ++r) EXPECT_EQ(text_at(10, 10 + r, 5), rows[r]) << r;
    EXPECT_EQ(console::cell_at(11, 11).ch, 0);  // the fill is code 0
    EXPECT_EQ(attr_at(11, 11), attr_of(blue, light_grey));
}

TEST_F(text_functions, BoxOfWidthOrHeightTwoIsOnlyFrame) {
    box(5, 5, 6, 8, green, white);
    EXPECT_EQ(text_at(5, 5, 2), "\xC9\xBB");
    EXPECT_EQ(text_at(5, 6, 2), "\xBA\xBA");
    EXPECT_EQ(text_at(5, 8, 2), "\xC8\xBC");
    box(20, 5, 25, 6, green, white);
    EXPECT_EQ(text_at(20, 5, 6), "\xC9\xCD\xCD\xCD\xCD\xBB");
    EXPECT_EQ(text_at(20, 6, 6), "\xC8\xCD\xCD\xCD\xCD\xBC");
}

TEST_F(text_functions, HelpFillsTheRowAndLeavesCallerState) {
    console::window(10, 10, 60, 20);
    console::set_text_color(blue);
    console::set_background(cyan);
    // Cell (5, 3) of a window that starts at (10, 10) is screen cell (14, 12), where the x written
    // after help must land.
    console::goto_xy(5, 3);
    help("Type a key");
    EXPECT_TRUE(shows(1, 25, "Type a key", white, brown));
    EXPECT_EQ(attr_at(80, 25), attr_of(white, brown));
    EXPECT_EQ(console::cell_at(80, 25).ch, 0);
    // The caller goes on where it was, in its own colours.
    console::write_text("x");
    EXPECT_TRUE(shows(14, 12, "x", blue, cyan));
    // A shorter prompt leaves nothing of the longer one behind.
    help("ok");
    EXPECT_EQ(help_line(), "ok");
}

TEST_F(text_functions, HelpOfEmptyAndFullWidth) {
    help("");
    for (int c = 1; c <= 80; ++c) EXPECT_EQ(bg_at(c, 25), brown) << c;
    std::string full(80, 'a');
    console::goto_xy(1, 1);
    console::write_text("first");
    help(full.c_str());
    EXPECT_EQ(row_text(25), full);
    EXPECT_EQ(text_at(1, 1, 5), "first");  // no scroll at the last cell
}

TEST_F(text_functions, HelpLongerThanTheRowIsFatal) {
    std::string too_long(81, 'a');
    // The call runs in a child process, so its exit does not end the test run.
    EXPECT_EXIT(help(too_long.c_str()), ::testing::ExitedWithCode(1), "");
}

TEST_F(text_functions, PaintWholeScreenLeavesCallerState) {
    console::window(10, 10, 60, 20);
    console::set_attribute(attr_of(blue, cyan));
    console::goto_xy(4, 2);
    paint_whole_screen(blue);
    // The sampled rows 1, 7, 13, 19 and 25 and columns 1, 14 up to 79 include cells outside the
    // window set above.
    for (int r = 1; r <= 25; r += 6)
        for (int c = 1; c <= 80; c += 13) EXPECT_EQ(bg_at(c, r), blue);
    text_info ti;
    console::get_text_info(&ti);
    EXPECT_EQ(ti.winleft, 10);
    EXPECT_EQ(ti.winbottom, 20);
    EXPECT_EQ(ti.curx, 4);
    EXPECT_EQ(ti.cury, 2);
    EXPECT_EQ(ti.attribute, attr_of(blue, cyan));
}

TEST_F(text_functions, ReadCharGivesExtendedKeysWithBitSeven) {
    keys({'a', key_f1, key_f10, key_up, key_down, key_left, key_right, key_cr, key_esc});
    // Extended keys come back as scan code plus 128: F1 is 59 + 128 = 187, Up is 72 + 128 = 200.
    int expected[] = {'a', 187, 196, 200, 208, 203, 205, 13, 27};
    for (int e : expected) EXPECT_EQ(read_char(), e);
}

TEST_F(text_functions, BeepIsTimedOnTheClock) {
    error_beep();
    beep(1000, 200);
    ASSERT_EQ(clock.tones.size(), 2u);
    EXPECT_EQ(clock.tones[0], (recorded_tone{1000, 500}));
    EXPECT_EQ(clock.tones[1], (recorded_tone{1000, 200}));
    // Both tones advance the clock by their length: 500 + 200 = 700.
    EXPECT_EQ(clock.now_ms(), 700u);
}

}  // namespace
