// The conventional channel form (modules CONV_NS, CONV_PR): frequencies,
// sub-audible decoding and encoding with their codes, and the on/off
// options of one conventional channel, edited in the editing copy.
#pragma once

#include "encoding/personality.h"
#include "ui/text_functions.h"

// Field k is shown in state 2k and edited in state 2k + 1; the order is the
// order the arrow keys visit the fields, not the screen order.
enum conv_state_var : int {
    rx_freq_ent = 0,
    rx_freq_ent_mod = 1,
    tx_freq_ent = 2,
    tx_freq_ent_mod = 3,
    sel_call_dec_ent = 4,
    sel_call_dec_ent_mod = 5,
    sel_call_enc_ent = 6,
    sel_call_enc_ent_mod = 7,
    bus_ch_lock_ent = 8,
    bus_ch_lock_ent_mod = 9,
    sc_list_inc_ent = 10,
    sc_list_inc_ent_mod = 11,
    sc_grp_num_ent = 12,
    sc_grp_num_ent_mod = 13,
    dec_code_ent = 14,
    dec_code_ent_mod = 15,
    enc_code_ent = 16,
    enc_code_ent_mod = 17,
    ext_opt_a_ent = 18,
    ext_opt_a_ent_mod = 19,
    tot_state_ent = 20,
    tot_state_ent_mod = 21,
    rf_pwr_ent = 22,
    rf_pwr_ent_mod = 23,
    call_light_ent = 24,
    call_light_ent_mod = 25,
};

// Draws the empty form (frame, title, labels); the caller's attribute,
// window and cursor are unchanged; a copy of the whole screen goes to the
// 4096-byte buffer. Returns 0.
int draw_conv_chnl_screen(screen_buffer& scr_ptr);

// Writes the channel number and every value of chan_image->convent at their
// places in the current attribute (the caller sets blue on cyan), both codes
// with "%5.1f" whatever their method, and leaves the cursor on the receive
// frequency.
void show_conv_chnl_values(int chan_to_edit, const ltr_or_conv* chan_image);

// The next state: Up and Down move between the fields, CR edits.
conv_state_var conv_state_mach(conv_state_var state, int key);

// Carries out one state on chan_image->convent. Returns 0 for the states
// 0..25, -1 for any other value.
int process_conv_state(conv_state_var conv_state, ltr_or_conv* chan_image);
