// The key loop every channel form shares (module ED_CH_DA): it draws the
// form of the channel's type with the function-key panel, shows the values,
// and hands every key that is not ESC or a function key to the form's
// state machine until a command ends it.
#pragma once

#include "encoding/personality.h"

// What edit_channel_data returns; the same numbers are chan_list_maint's
// commands.
enum chan_cmd : int {
    ch_bad_mode = -1,  // a mode letter other than 'U', 'C', 'T': no form
    ch_exit = 1,       // ESC: leave without saving
    ch_insert = 2,     // F1: insert an unprogrammed channel above
    ch_save_exit = 3,  // F2: save and leave
    ch_save_prev = 4,  // F3: save and go to the previous channel
    ch_save_next = 5,  // F4: save and go to the next channel
    ch_delete = 6,     // F10: delete this channel
    ch_goto = 7,       // unprogrammed form: go to *next_ch
    ch_new_type = 8,   // unprogrammed form: *mode_image now holds 'C' or 'T'
};

// Shows channel chan_to_edit (1..50) on the form of *mode_image and runs it
// on the editing copies chan_image and mode_image until a command; next_ch
// is written only before ch_goto. Never touches the global tables; the form
// starts at its first field on every call.
int edit_channel_data(ltr_or_conv* chan_image, char* mode_image, int chan_to_edit, int* next_ch);
