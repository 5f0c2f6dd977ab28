// Screens that are tables: each fixed text of a screen is a row of
// (column, row, text), so the code that draws a screen reads like the
// screen. Every form, dialog and menu screen draws its texts through here.
#pragma once

#include <span>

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
