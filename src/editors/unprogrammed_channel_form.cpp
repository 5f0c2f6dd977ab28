/*
 * Runs the form for a channel that has no type yet, where the user either goes to another channel
 * number or picks conventional or trunked. process_unpr_state returns 0 while the form should go
 * on, and otherwise a command whose result is already stored through next_ch or mode_image.
 */
#include "editors/unprogrammed_channel_form.h"

#include <cstdio>

#include "editors/edit_channel_data.h"
#include "encoding/personality.h"
#include "platform/console.h"
#include "ui/field_entry.h"
#include "ui/form_state.h"
#include "ui/keys.h"
#include "ui/screen_text.h"
#include "ui/text_functions.h"

namespace {

// Drawn in the frame's blue on light grey; the channel kind in red.
constexpr screen_text screen_texts[] = {
    {20, 2, "EDITING THE INDIVIDUAL CHANNEL DATA"},
    {3, 6, "Channel Number:"},
    {25, 6, "Not Programmed", red},
    {47, 6, "Channel Type: (C or T)"},
};

// Two fields with two states each; they stand side by side on one row, so Left and Right move
// between them.
constexpr int num_states = 4;

int edit_number(const personality& p, int* next_ch, int chan_to_edit) {
    help("Enter number between 1 and 50 followed by a CR");
    const int v = update_int_field(2, chan_to_edit, white, black, 1, num_channels);
    if (v == -1) return 0;
    // Refuses a number with a gap below it: 12 is turned down while channel 9 is still 'U'. The
    // chosen channel itself may be 'U', so the first unprogrammed one can be reached.
    for (int i = 1; i < v; ++i) {
        if (p.mode_array[i] != 'U') continue;
        help("There are unprogrammed channels beneath this channel! Type a key");
        error_beep();
        // Puts the current number back over the refused one before waiting for a key, which is
        // then discarded.
        show_unpr_chnl_number(chan_to_edit);
        read_char();
        return 0;
    }
    *next_ch = v;
    return cmd_goto;
}

int edit_type(char* mode_image) {
    help("Enter \"C\" for Conventional, \"T\" for Trunking");
    // Typed into a local copy, so the mode changes only once the letter proves to be C or T.
    char letter[2] = {*mode_image, '\0'};
    const int r = update_char_field(letter, letter, white, black);
    if (r == -1) return 0;
    if (r == 'C' || r == 'T') {
        *mode_image = static_cast<char>(r);
        return cmd_new_type;
    }
    // Overwrites the refused letter at the cursor, then returns to the field; the stored mode is
    // untouched.
    console::put_char(0);
    console::goto_xy(unpr_type_col, unpr_type_row);
    return 0;
}

}  // namespace

int draw_unpr_chnl_screen(screen_buffer& scr_ptr) {
    draw_form_screen(scr_ptr, screen_texts);
    return 0;
}

void show_unpr_chnl_number(int chan_to_edit) {
    // Two blanks clear the field first, otherwise 5 written over 12 would read 52.
    write_in(unpr_num_col, unpr_num_row, blue, cyan, "  ");
    char text[8];
    std::snprintf(text, sizeof text, "%d", chan_to_edit);
    write_in(unpr_num_col, unpr_num_row, blue, cyan, text);
    console::goto_xy(unpr_num_col, unpr_num_row);
}

un_pr_state_var un_pr_state_mach(un_pr_state_var state, int key) {
    return static_cast<un_pr_state_var>(
        form_next_state(state, key, num_states, key_left, key_right));
}

int process_unpr_state(const personality& p, un_pr_state_var un_pr_state, int* next_ch,
                       int chan_to_edit, char* mode_image) {
    switch (un_pr_state) {
        case ch_num_ent:
            console::goto_xy(unpr_num_col, unpr_num_row);
            return 0;
        case ch_num_ent_mod:
            return edit_number(p, next_ch, chan_to_edit);
        case c_or_t_ent:
            console::goto_xy(unpr_type_col, unpr_type_row);
            return 0;
        case c_or_t_ent_mod:
            return edit_type(mode_image);
    }
    return 0;
}
