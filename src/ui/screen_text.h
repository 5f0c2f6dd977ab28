// Screens that are tables: each fixed text of a screen is a row of
// (column, row, text), so the code that draws a screen reads like the
// screen. Every form, dialog and menu screen draws its texts through here.
#pragma once

#include <functional>
#include <span>

#include "ui/text_functions.h"

// A text keeps the current colours unless it names a foreground of its own.
constexpr int same_color = -1;

struct screen_text {
    int col, row;  // in the current window
    const char* text;
    int color = same_color;  // a foreground of its own, on the current background
};

// Writes every text at its place. The current colours, window and cursor
// position are left as the last text leaves them; the colours are never
// changed.
void draw_screen_texts(std::span<const screen_text> texts);

// A form's screen: the whole screen blue, the form's box (rows 1 to 18, a
// blue frame on light grey), its texts, then what draw_more adds in those
// colours (the labels of its field table); the whole screen is saved into
// scr_ptr, and the caller's window, colours and cursor come back.
void draw_form_screen(screen_buffer& scr_ptr, std::span<const screen_text> texts,
                      const std::function<void()>& draw_more = nullptr);
