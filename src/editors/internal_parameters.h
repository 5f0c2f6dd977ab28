// The internal radio parameters service screen (main-menu key '@', not on
// the menu): PLL lock time, LTR scan time per system, LTR handshake window
// and LTR signal inversion of a personality. The three timings are kept in the radio's own
// steps and typed in milliseconds; every accepted entry takes effect at once.
#pragma once

#include "encoding/personality.h"

// Field k is shown in state 2k and edited in state 2k + 1.
enum hidden_rad_state_var : int {
    pll_lock = 0,
    pll_lock_mod = 1,
    ltr_scan = 2,
    ltr_scan_mod = 3,
    ltr_handshake_win = 4,
    ltr_handshake_win_mod = 5,
    ltr_sig_inv = 6,
    ltr_sig_inv_mod = 7,
};

// Draws the screen of p and runs it from the PLL lock time until ESC, then puts
// the console state back as it found it. Returns 0.
int edit_hidden_param(personality& p);

// The next state: Up and Down move between the fields, CR edits.
hidden_rad_state_var hidden_rad_state_mach(hidden_rad_state_var state, int key);

// Carries out one state on p: puts the cursor on the field or edits it. A state
// outside the enumeration cannot come from hidden_rad_state_mach and ends
// the program. Returns 0.
int process_hidden_rad_state(personality& p, hidden_rad_state_var state);
