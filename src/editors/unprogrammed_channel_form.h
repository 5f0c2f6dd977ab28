// The form of an unprogrammed channel place (modules UN_PR_NS, UN_PR_PR):
// a channel-number field that jumps to another channel and a type field
// that makes this place conventional or LTR-trunked.
#pragma once

#include "encoding/personality.h"
#include "ui/text_functions.h"

// Field k is shown in state 2k and edited in state 2k + 1.
enum un_pr_state_var : int {
    ch_num_ent = 0,
    ch_num_ent_mod = 1,
    c_or_t_ent = 2,
    c_or_t_ent_mod = 3,
};

// Where the two fields start.
constexpr int unpr_num_col = 19, unpr_num_row = 6;
constexpr int unpr_type_col = 70, unpr_type_row = 6;

// Draws the empty form; the caller's attribute, window and cursor are
// unchanged; a copy of the whole screen goes to the 4096-byte buffer.
// Returns 0.
int draw_unpr_chnl_screen(screen_buffer& scr_ptr);

// The next state: Left and Right move between the two fields, CR edits;
// Up and Down count as any other key.
un_pr_state_var un_pr_state_mach(un_pr_state_var state, int key);

// Carries out one state. Returns 0 to stay on the form, 7 after a number was
// accepted (stored in *next_ch), 8 after 'C' or 'T' (stored in *mode_image).
// A number with a channel of p that is unprogrammed beneath it is refused with a message
// and a beep, and the next key is consumed.
int process_unpr_state(const personality& p, un_pr_state_var un_pr_state, int* next_ch,
                       int chan_to_edit, char* mode_image);

// Writes the channel number in the number field, blue on cyan like every
// shown value, over two blanks; the cursor is left on the field.
void show_unpr_chnl_number(int chan_to_edit);
