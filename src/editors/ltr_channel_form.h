// The LTR trunked channel form (modules LTR_NS, LTR_PR): the LTR IDs, the
// home repeater and system, block decoding and the on/off options of one
// trunked channel, edited in the editing copy.
#pragma once

#include "encoding/personality.h"
#include "ui/text_functions.h"

// Field k is shown in state 2k and edited in state 2k + 1; the order is the
// order the arrow keys visit the fields, not the screen order.
enum ltr_state_var : int {
    ltr_id_ent = 0,
    ltr_id_ent_mod = 1,
    pri_rx_id_ent = 2,
    pri_rx_id_ent_mod = 3,
    home_chan_ent = 4,
    home_chan_ent_mod = 5,
    sys_num_ent = 6,
    sys_num_ent_mod = 7,
    id_transp_enb_ent = 8,
    id_transp_enb_ent_mod = 9,
    blk_dec_low_id_ent = 10,
    blk_dec_low_id_ent_mod = 11,
    interconnect_ent = 12,
    interconnect_ent_mod = 13,
    call_led_ent = 14,
    call_led_ent_mod = 15,
    scanner_ent = 16,
    scanner_ent_mod = 17,
    scan_group_ent = 18,
    scan_group_ent_mod = 19,
    blk_dec_hi_id_ent = 20,
    blk_dec_hi_id_ent_mod = 21,
    time_out_timer_ent = 22,
    time_out_timer_ent_mod = 23,
    ext_option_ent = 24,
    ext_option_ent_mod = 25,
    rf_pwr_ltr_ent = 26,
    rf_pwr_ltr_ent_mod = 27,
    area_ent = 28,
    area_ent_mod = 29,
};

// Draws the empty form (frame, title, labels); the caller's attribute,
// window and cursor are unchanged; a copy of the whole screen goes to the
// 4096-byte buffer. Returns 0.
int draw_ltr_chnl_screen(screen_buffer& scr_ptr);

// Writes the channel number and every field of chan_image->ltr with "%d" at
// their places in the current attribute (the caller sets blue on cyan), and
// leaves the cursor on the LTR ID.
void show_ltr_chnl_values(int chan_to_edit, const ltr_or_conv* chan_image);

// The next state: Up and Down move between the fields, CR edits.
ltr_state_var ltr_state_mach(ltr_state_var state, int key);

// Carries out one state on chan_image->ltr. Returns -1 in every case.
int process_ltr_state(ltr_state_var ltr_state, ltr_or_conv* chan_image);
