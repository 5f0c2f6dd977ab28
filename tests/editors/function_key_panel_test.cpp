#include "editors/function_key_panel.h"

#include "support/console_fixture.h"

namespace {

using function_key_panel = console_test;

// The legend itself is on the golden screens of the channel and system
// forms; drawing it keeps the caller's console state and saves the screen.
TEST_F(function_key_panel, DrawKeepsTheCallersStateAndSavesTheScreen) {
    console::window(10, 10, 60, 20);
    console::set_attribute(attr_of(blue, cyan));
    console::goto_xy(3, 4);
    unsigned char buf[screen_buffer_size];
    draw_chnl_f_key_screen(buf);
    EXPECT_EQ(buf[((22 - 1) * 80 + 2) * 2], 'F');  // the copy holds the screen
    text_info ti;
    console::get_text_info(&ti);
    EXPECT_EQ(ti.winleft, 10);
    EXPECT_EQ(ti.curx, 3);
    EXPECT_EQ(ti.cury, 4);
    EXPECT_EQ(ti.attribute, attr_of(blue, cyan));
}

}  // namespace
