#include "editors/function_key_panel.h"

#include "support/console_fixture.h"

namespace {

using function_key_panel = console_test;

TEST_F(function_key_panel, LegendTextsInGreyOnBlue) {
    console::window(10, 10, 60, 20);
    console::set_attribute(attr_of(blue, cyan));
    console::goto_xy(3, 4);
    unsigned char buf[screen_buffer_size];
    draw_chnl_f_key_screen(buf);
    EXPECT_EQ(console::cell_at(1, 19).ch, 0xC9);
    EXPECT_EQ(console::cell_at(80, 24).ch, 0xBC);
    EXPECT_TRUE(shows(23, 20, "FUNCTION KEY DEFINITIONS", light_grey, blue));
    EXPECT_TRUE(shows(3, 22, "F1 - Insert (above)", light_grey, blue));
    EXPECT_TRUE(shows(28, 22, "F3 - Save and Goto Previous", light_grey, blue));
    EXPECT_TRUE(shows(62, 22, "F10 - Delete", light_grey, blue));
    EXPECT_TRUE(shows(3, 23, "F2 - Save and Exit", light_grey, blue));
    EXPECT_TRUE(shows(28, 23, "F4 - Save and Goto Next", light_grey, blue));
    EXPECT_TRUE(shows(62, 23, "<ESC> - Exit", light_grey, blue));
    EXPECT_EQ(buf[((22 - 1) * 80 + 2) * 2], 'F');  // the copy holds the screen
    text_info ti;
    console::get_text_info(&ti);
    EXPECT_EQ(ti.winleft, 10);
    EXPECT_EQ(ti.curx, 3);
    EXPECT_EQ(ti.cury, 4);
    EXPECT_EQ(ti.attribute, attr_of(blue, cyan));
}

}  // namespace
