// Main-menu key '3': the channel list loop. It copies one channel out of the
// personality into an editing copy, runs the channel editor on it and acts on the
// command that comes back, until ESC or F2; then the main screen is put back.
#pragma once

#include "shell/main_menu.h"

// The loop alone on p, from channel 1; returns when the editor is left (ESC, F2,
// or a mode letter no form can show). The screen is left as the last form
// drew it.
void channel_list_loop(personality& p);

// '3': the loop, then the main screen back.
void on_channel_data(menu_context& ctx);
