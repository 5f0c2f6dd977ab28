// The key loop every channel form shares (module ED_CH_DA): it draws the
// form of the channel's type with the function-key panel, shows the values,
// and hands every key that is not ESC or a function key to the form's
// state machine until a command ends it.
#pragma once

#include "editors/editor_command.h"
#include "encoding/personality.h"

// edit_channel_data returns an editor_command (editor_command.h).

// Shows channel chan_to_edit (1..50) on the form of *mode_image and runs it
// on the editing copies chan_image and mode_image until a command; next_ch
// is written only before cmd_goto. p, the personality the channel belongs
// to, is only read (the unprogrammed form's number field looks at the places
// beneath); the form starts at its first field on every call.
int edit_channel_data(const personality& p, ltr_or_conv* chan_image, char* mode_image,
                      int chan_to_edit, int* next_ch);
