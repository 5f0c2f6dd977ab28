// The function-key legend drawn under the channel and system forms.
#pragma once

#include "ui/text_functions.h"

// Draws the legend box in rows 19 to 24 and leaves a copy of the whole
// screen in the 4096-byte buffer; the caller's attribute, window and cursor
// are unchanged. Returns 0.
int draw_chnl_f_key_screen(screen_buffer& scr_ptr);
