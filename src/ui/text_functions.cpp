/*
 * Draws through the console's current window, attribute and cursor, which callers share. help and
 * paint_whole_screen therefore read that state first, switch to the whole screen, and hand it back
 * through restore_text_info. box keeps nothing of the caller's state, and write_in puts back the
 * attribute alone, so their callers must save whatever else they still need.
 */
#include "ui/text_functions.h"

#include <cstring>

#include "platform/fatal.h"
#include "platform/timing.h"

namespace {
// Double-line frame characters of code page 437.
constexpr unsigned char frame_top_left = 0xC9;
constexpr unsigned char frame_top_right = 0xBB;
constexpr unsigned char frame_bottom_left = 0xC8;
constexpr unsigned char frame_bottom_right = 0xBC;
constexpr unsigned char frame_horizontal = 0xCD;
constexpr unsigned char frame_vertical = 0xBA;

void put_at(int x, int y, unsigned char c) {
    console::goto_xy(x, y);
    console::put_char(c);
}
}  // namespace

int box(int ul_x, int ul_y, int lr_x, int lr_y, int bk_color, int frm_color) {
    console::goto_xy(1, 1);
    console::window(ul_x, ul_y, lr_x, lr_y);
    console::clear_window();
    console::set_background(bk_color);
    console::set_text_color(frm_color);
    // Both edges count, so columns 1 to 80 give a width of 80. Until the window is reset, places
    // are relative to the box's own corner.
    int width = lr_x - ul_x + 1;
    int height = lr_y - ul_y + 1;
    // Character 0 in the new colours fills the inside; the last column and row are left out
    // because the frame covers them.
    for (int i = 1; i < width; ++i)
        for (int j = 1; j < height; ++j) put_at(i, j, 0);
    put_at(1, 1, frame_top_left);
    for (int i = 2; i < width; ++i) put_at(i, 1, frame_horizontal);
    put_at(width, 1, frame_top_right);
    for (int j = 2; j < height; ++j) {
        put_at(1, j, frame_vertical);
        put_at(width, j, frame_vertical);
    }
    put_at(1, height, frame_bottom_left);
    for (int i = 2; i < width; ++i) put_at(i, height, frame_horizontal);
    put_at(width, height, frame_bottom_right);
    console::window(1, 1, screen_cols, screen_rows);
    return 0;
}

void restore_text_info(const text_info& ti) {
    console::set_attribute(ti.attribute);
    // The window goes before the cursor, because curx and cury count from the window's corner.
    console::window(ti.winleft, ti.wintop, ti.winright, ti.winbottom);
    console::goto_xy(ti.curx, ti.cury);
}

int help(const char* help_str) {
    text_info ti_save;
    console::get_text_info(&ti_save);
    console::window(1, 1, screen_cols, screen_rows);
    console::goto_xy(1, screen_rows);
    console::set_background(brown);
    console::set_text_color(white);
    std::size_t len = std::strlen(help_str);
    // A prompt of exactly screen_cols characters passes and gets no padding; one more ends the
    // program.
    if (len > static_cast<std::size_t>(screen_cols))
        fatal_exit("\nInternal error, help string too large\n\n");
    console::write_text(help_str);
    for (std::size_t i = len; i < static_cast<std::size_t>(screen_cols); ++i) console::put_char(0);
    restore_text_info(ti_save);
    return 0;
}

int paint_whole_screen(int bk_color) {
    text_info ti_save;
    console::get_text_info(&ti_save);
    console::window(1, 1, screen_cols, screen_rows);
    console::set_background(bk_color);
    console::clear_window();
    restore_text_info(ti_save);
    return 0;
}

void beep(int hz, int ms) {
    timing::sound(hz);
    // The tone sounds until nosound, so this wait sets its length.
    timing::hold_tone_ms(ms);
    timing::nosound();
}

void save_whole_screen(screen_buffer& scr_ptr) {
    console::save_region(1, 1, screen_cols, screen_rows, scr_ptr);
}

void restore_whole_screen(const screen_buffer& scr_ptr) {
    console::restore_region(1, 1, screen_cols, screen_rows, scr_ptr);
}

void write_in(int x, int y, int fg, int bg, const char* text) {
    text_info ti;
    console::get_text_info(&ti);
    console::goto_xy(x, y);
    console::set_text_color(fg);
    console::set_background(bg);
    console::write_text(text);
    console::set_attribute(ti.attribute);
}
