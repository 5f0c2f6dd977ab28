/*
 * Changes the channel list in place for the editor's commands. A channel is a record in chan and a
 * type letter in mode_array under the same number, counted from 1, and the two must move together.
 * chan_list_maint picks the change by command code and updates the caller's channel number where
 * the command moves it.
 */
#include "editors/channel_list.h"

#include "editors/edit_channel_data.h"
#include "ui/text_functions.h"

namespace {

constexpr float default_freq = 450.0f;

// The whole record and the mode letter of place `from` into place `to`.
void move_place(personality& p, int from, int to) {
    p.chan[to] = p.chan[from];
    p.mode_array[to] = p.mode_array[from];
}

void insert_above(personality& p, int* curr_ch) {
    const int c = *curr_ch;
    if (c >= num_channels) {
        error_beep();
        return;
    }
    // Runs from the top down so that each place is copied before it is overwritten. With c = 48,
    // 49 goes to 50 and the insertion takes 49.
    for (int i = num_channels - 1; i >= c + 1; --i) move_place(p, i, i + 1);
    // Only the letter marks the place as unprogrammed; its record keeps the old contents until
    // something writes it.
    p.mode_array[c + 1] = 'U';
    *curr_ch = c + 1;
}

void delete_at(personality& p, int c) {
    // Runs upwards, the reverse of the insertion, for the same reason. For channel 50 the loop
    // does not run.
    for (int i = c; i < num_channels; ++i) move_place(p, i + 1, i);
    p.mode_array[num_channels] = 'U';
}

void type_defaults(personality& p, int c) {
    if (p.mode_array[c] == 'C') {
        conv_type& cv = p.chan[c].convent;
        // Clears the options and methods as well, so nothing of the place's former record shows
        // through under the new type.
        cv = conv_type{};
        cv.rx_freq = default_freq;
        cv.tx_freq = default_freq;
        cv.ch_dec = 0.0f;
        cv.ch_enc = 0.0f;
    } else if (p.mode_array[c] == 'T') {
        p.chan[c].ltr = ltr_type{};
    }
}

}  // namespace

int ltr_or_conv_un_cp(const ltr_or_conv* source, ltr_or_conv* dest, int mode) {
    if (mode == 'C')
        dest->convent = source->convent;
    else if (mode == 'T')
        dest->ltr = source->ltr;
    return 0;
}

int chan_list_maint(personality& p, int cmd, int* curr_ch) {
    switch (cmd) {
        case cmd_insert:
            insert_above(p, curr_ch);
            break;
        // Only the number moves here and in the next case; p is left as it is.
        case cmd_save_prev:
            *curr_ch = *curr_ch - 1 < 1 ? num_channels : *curr_ch - 1;
            break;
        case cmd_save_next:
            *curr_ch = *curr_ch + 1 > num_channels ? 1 : *curr_ch + 1;
            break;
        case cmd_delete:
            delete_at(p, *curr_ch);
            break;
        case cmd_new_type:
            type_defaults(p, *curr_ch);
            break;
        default:
            break;
    }
    return 0;
}
