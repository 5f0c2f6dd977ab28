// The four screens only the main menu uses.
#pragma once

// Each draws its screen and saves it (or, for the two confirmations, their
// box) into the 4096-byte buffer passed.
void draw_main_screen(unsigned char* scr_ptr);
void draw_info_screen(unsigned char* scr_ptr);
void draw_are_you_sure_screen(unsigned char* scr_ptr);
void draw_are_you_sure_clr_screen(unsigned char* scr_ptr);
