// The channel list operations (module ED_CH_FN): the copy of one channel
// record by its type, and the changes to the whole list that the channel
// editor's commands make (insert, delete, previous, next, type defaults).
#pragma once

#include "encoding/personality.h"

// Copies the member of the record that `mode` names, field by field in
// declaration order: 'C' the 13 fields of convent, 'T' the 15 fields of ltr,
// any other letter nothing. Bytes outside that member are not copied.
// Returns 0.
int ltr_or_conv_un_cp(const ltr_or_conv* source, ltr_or_conv* dest, int mode);

// Applies the editor command cmd (the result codes of edit_channel_data) to
// p's chan and mode_array at the channel number *curr_ch (1..50), which it may
// change; *curr_ch stays within 1..50. Returns 0.
//   2 insert: places c+1..49 move up one (the former 50 is lost), place c+1
//     becomes 'U' and *curr_ch c+1. On channel 50 there is no place above:
//     beep (1000 Hz, 500 ms) and change nothing.
//   4 previous: c-1, wrapping from 1 to 50.
//   5 next: c+1, wrapping from 50 to 1.
//   6 delete: places c+1..50 move down one and place 50 becomes 'U', so no
//     channel stands at both 49 and 50; on channel 50 it only makes it 'U'.
//   8 type defaults by the letter of place c: 'C' 450.0 MHz both ways and
//     everything else 0, 'T' all fifteen fields 0.
//   any other code: nothing.
int chan_list_maint(personality& p, int cmd, int* curr_ch);
