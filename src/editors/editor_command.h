// The commands that end the channel and system editors, and the function
// keys that give them. The channel list, the system list and the menu act
// on these codes.
#pragma once

#include "ui/form_loop.h"
#include "ui/keys.h"

enum editor_command : int {
    cmd_bad_mode = -1,  // a channel mode letter other than 'U', 'C', 'T': no form
    cmd_exit = 1,       // ESC: leave, the edits dropped
    cmd_insert = 2,     // F1: insert (a channel above, a system after)
    cmd_save_exit = 3,  // F2: save and leave
    cmd_save_prev = 4,  // F3: save and go to the previous one
    cmd_save_next = 5,  // F4: save and go to the next one
    cmd_delete = 6,     // F10: delete this one
    cmd_goto = 7,       // a number was typed: go to it
    cmd_new_type = 8,   // unprogrammed channel form: the type letter was changed
};

// The keys that end the channel and system forms; the function-key panel
// shows them.
inline constexpr command_key editor_keys[] = {
    {key_esc, cmd_exit},     {key_f1, cmd_insert},    {key_f2, cmd_save_exit},
    {key_f3, cmd_save_prev}, {key_f4, cmd_save_next}, {key_f10, cmd_delete},
};

// The radio-wide forms end on ESC alone.
inline constexpr command_key leave_keys[] = {{key_esc, cmd_exit}};
