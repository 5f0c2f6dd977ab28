// Main-menu key '4': the trunked systems, one at a time on the system form.
#pragma once

#include "shell/main_menu.h"

// Runs the system loop from system 1 until ESC or a save and exit, then puts
// the main screen back. The form edits a copy; only a save writes it to the
// personality's table, marking every system from 1 up to it in use so the
// run stays closed.
void on_system_frequencies(menu_context& ctx);
