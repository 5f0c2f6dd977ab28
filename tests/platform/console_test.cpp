#include "platform/console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/console_fixture.h"
#include "ui/keys.h"

namespace {

class console_kit : public console_test {};

TEST_F(console_kit, TabsStopAtMultiplesOfEightAndNeverPassTheWindow) {
    struct tab_case {
        int window_right;  // window columns 1..window_right of row 3
        int from;          // cursor column before the tab
        int to_x, to_y;    // cursor after it (window-relative)
    };
    const tab_case cases[] = {
        {80, 1, 9, 1},
        {80, 8, 9, 1},
        {80, 9, 17, 1},
        // The last stop before the edge is 73; later the tab ends the line.
        {80, 73, 1, 2},
        {80, 75, 1, 2},
        {80, 80, 1, 2},
        // A window narrower than the next stop: the same, at its own edge.
        {30, 26, 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "tab from column " << c.from << " of " << c.window_right);
        console::window(1, 3, c.window_right, 10);
        console::clear_window();
        console::goto_xy(c.from, 1);
        console::put_char('\t');
        EXPECT_EQ(console::where_x(), c.to_x);
        EXPECT_EQ(console::where_y(), c.to_y);
    }
}

TEST_F(console_kit, LineBreaksAndTheLastCellWithAndWithoutScrolling) {
    console::window(11, 5, 20, 6);  // 10 columns, 2 rows
    console::set_attribute(attr_of(white, blue));
    console::clear_window();
    console::write_text("ab\ncd\r");
    EXPECT_EQ(text_at(11, 5, 3), "ab ");
    EXPECT_EQ(text_at(11, 6, 3), "cd ");
    EXPECT_EQ(console::where_x(), 1);
    EXPECT_EQ(console::where_y(), 2);

    // Scrolling off: the last cell of the window is written, nothing moves.
    console::write_text("0123456789");
    EXPECT_EQ(text_at(11, 5, 2), "ab");
    EXPECT_EQ(text_at(11, 6, 10), "0123456789");

    console::set_scrolling(true);
    console::goto_xy(10, 2);
    console::put_char('Z');
    EXPECT_EQ(text_at(11, 5, 10), "012345678Z");
    EXPECT_EQ(text_at(11, 6, 10), "          ");
    EXPECT_EQ(attr_at(11, 6), attr_of(white, blue));
    EXPECT_EQ(text_at(21, 5, 1), " ");  // outside the window: untouched
}

TEST_F(console_kit, SavedRegionComesBackExactly) {
    console::set_attribute(attr_of(white, red));
    console::goto_xy(5, 5);
    console::write_text("region");
    std::vector<unsigned char> buf(2 * 10 * 3);
    console::save_region(3, 4, 12, 6, buf.data());
    console::set_attribute(attr_of(black, light_grey));
    console::clear_window();
    console::restore_region(3, 4, 12, 6, buf.data());
    EXPECT_TRUE(shows(5, 5, "region", white, red));
    EXPECT_EQ(text_at(1, 5, 4), "    ");  // outside the region stays cleared
    EXPECT_EQ(attr_at(1, 5), attr_of(black, light_grey));
}

TEST_F(console_kit, ExtendedKeysComeAsZeroThenTheirScanCode) {
    keys({'a', key_f1, key_up});
    EXPECT_EQ(console::get_key(), 'a');
    EXPECT_EQ(console::get_key(), 0);
    EXPECT_EQ(console::get_key(), key_f1 - 128);
    EXPECT_EQ(read_char(), key_up);
}

TEST_F(console_kit, ReadLineEchoesTakesBackspaceAndIgnoresControlKeys) {
    console::goto_xy(1, 1);
    type("ab");
    keys({8, 'x', key_esc, key_f1, 'y'});
    type("zzzz\r");
    char buf[8];
    EXPECT_EQ(console::read_line(buf, 5), 5);
    EXPECT_STREQ(buf, "axyzz");
    EXPECT_EQ(text_at(1, 1, 6), "axyzz ");
}

// A line that wrapped onto the next row of its window is taken back across
// the wrap: the echo always shows the line that is kept, and nothing left of
// the window is touched.
TEST_F(console_kit, BackspaceFollowsALineBackAcrossItsWrap) {
    for (int row : {3, 4}) {
        console::goto_xy(9, row);
        console::put_char('|');
    }
    console::window(10, 3, 14, 6);
    console::goto_xy(3, 1);
    type("abcdef");
    keys({8, 8, 8, 8});
    type("XY\r");
    char buf[16];
    EXPECT_EQ(console::read_line(buf, 15), 4);
    EXPECT_STREQ(buf, "abXY");
    EXPECT_EQ(text_at(9, 3, 6), "|  abX");
    EXPECT_EQ(text_at(9, 4, 6), "|Y    ");
    EXPECT_EQ(console::where_x(), 2);
    EXPECT_EQ(console::where_y(), 2);
}

}  // namespace
