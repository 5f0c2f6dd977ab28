// The two dialogs of the radio link: the prompt box of a transfer and the
// port choice, and the console-state restore both end with.
#pragma once

#include "platform/console.h"
#include "ui/text_functions.h"

// The prompt box of a transfer (columns 10 to 70, rows 10 to 20, blue frame
// on light grey) with its two lines; a copy of the whole screen goes into
// scr_ptr. The caller's window, attribute and cursor are unchanged. 0.
int draw_prog_radio_screen(screen_buffer& scr_ptr);

// The same box, drawn afresh, while a read runs: "Reading the radio, ESC
// aborts" alone. The caller's window, attribute and cursor are unchanged.
void draw_read_running_screen();

// The port dialog's box (columns 10 to 60, rows 10 to 20) and its two
// labels; a copy of the whole screen goes into scr_ptr. The caller's window,
// attribute and cursor are unchanged. 0.
int draw_com_port_screen(screen_buffer& scr_ptr);
