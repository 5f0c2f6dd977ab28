// The four screens only the main menu uses.
#pragma once

#include "ui/text_functions.h"

// Each draws its screen and saves it (or, for the two confirmations, their
// box) into the 4096-byte buffer passed.
void draw_main_screen(screen_buffer& scr_ptr);
void draw_info_screen(screen_buffer& scr_ptr);
void draw_are_you_sure_screen(screen_buffer& scr_ptr);
void draw_are_you_sure_clr_screen(screen_buffer& scr_ptr);
