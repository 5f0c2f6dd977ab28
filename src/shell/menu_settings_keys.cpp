/*
 * Both handlers let an editor work directly on ctx.radio.p, then restore the main screen that the
 * editor covered.
 */
#include "shell/menu_settings_keys.h"

#include "editors/general_radio_config.h"
#include "editors/internal_parameters.h"

void on_radio_config(menu_context& ctx) {
    draw_radio_config_screen(ctx.radio.p, ctx.radio_config_screen);
    gen_rad_config(ctx.radio.p);
    restore_main_screen(ctx);
}

void on_internal_parameters(menu_context& ctx) {
    edit_hidden_param(ctx.radio.p);
    restore_main_screen(ctx);
}
