// The three drawing helpers every screen is made of, the beep, and the
// whole-screen save and restore.
#pragma once

#include "platform/console.h"

// A framed, filled window in absolute coordinates. Leaves the window at the
// whole screen and the colours at frm_color on bk_color. Returns 0.
int box(int ul_x, int ul_y, int lr_x, int lr_y, int bk_color, int frm_color);

// Puts back the attribute, window and cursor that get_text_info saved.
void restore_text_info(const text_info& ti);

// Writes the prompt on row 25 in white on brown, padded to the full width.
// The caller's window, attribute and cursor are unchanged. Returns 0.
int help(const char* help_str);

// Clears the whole screen to one background colour; the caller's window,
// attribute and cursor are unchanged. Returns 0.
int paint_whole_screen(int bk_color);

// A tone of hz for ms milliseconds; the screen stays as it is meanwhile. A
// key already waiting (or typed during the tone) ends the wait early, so
// beeps never hold up the keys typed after them.
void beep(int hz, int ms);
// The beep every error that needs attention gives.
inline void error_beep() {
    beep(1000, 500);
}

// A whole-screen copy: every cell's character and attribute, row by row.
// Screens are passed as references to this type, so the size is the
// compiler's to check.
using screen_buffer = unsigned char[screen_buffer_size];

void save_whole_screen(screen_buffer& scr_ptr);
void restore_whole_screen(const screen_buffer& scr_ptr);

// Writes text at window position (x, y) in the given colours, leaving the
// current colours as they were.
void write_in(int x, int y, int fg, int bg, const char* text);
