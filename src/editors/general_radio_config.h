// The general radio configuration form (main-menu key '2'): the transmit
// time-out, the scanner dwell time and channel monitoring of a personality;
// every accepted entry takes effect at once.
#pragma once

#include "encoding/personality.h"
#include "ui/text_functions.h"

// Field k is shown in state 2k and edited in state 2k + 1.
enum gen_rad_state_var : int {
    tot = 0,
    tot_mod = 1,
    scan_dwell = 2,
    scan_dwell_mod = 3,
    chan_mon = 4,
    chan_mon_mod = 5,
};

// Draws the form with the values of p and copies the whole screen into
// the screen_buffer_size bytes at scr_ptr. Leaves the window at the whole
// screen and the colours at blue on light grey, which the form goes on
// writing in. Returns 0.
int draw_radio_config_screen(const personality& p, screen_buffer& scr_ptr);

// Runs the form on p on the drawn screen, from the time-out field, until ESC.
// Returns 0.
int gen_rad_config(personality& p);

// The next state: Up and Down move between the fields, CR edits.
gen_rad_state_var gen_rad_state_mach(gen_rad_state_var state, int key);
