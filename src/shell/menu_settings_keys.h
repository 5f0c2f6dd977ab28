// Main-menu keys that edit the radio-wide settings: '2' the general radio
// configuration, '@' the internal radio parameters.
#pragma once

#include "shell/main_menu.h"

// '2': draws the configuration form into ctx.radio_config_screen, runs it,
// then puts the main screen back.
void on_radio_config(menu_context& ctx);

// '@': runs the internal parameters screen, then puts the main screen back.
void on_internal_parameters(menu_context& ctx);
