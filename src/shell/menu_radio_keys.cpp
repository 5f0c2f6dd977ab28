#include "shell/menu_radio_keys.h"

#include <string>

#include "files/data_file.h"
#include "files/left_out_notice.h"
#include "link/com_port_dialog.h"
#include "link/radio_transfer.h"
#include "ui/keys.h"
#include "ui/text_functions.h"

void on_program_radio(menu_context& ctx) {
    radio_data& r = ctx.radio;
    if (build_image(r.p, r.e2_map) == 0) {
        warn_left_out(r.p, "Not sent to the radio: ");
        write_to_radio(r.p, r.e2_map, ctx.com_port);
    }
    restore_main_screen(ctx);
}

void on_read_radio(menu_context& ctx) {
    if (read_from_radio(ctx.radio.e2_map, ctx.com_port) == 0) load_image(ctx.radio.e2_map, ctx.radio.p);
    restore_main_screen(ctx);
}

void on_change_port(menu_context& ctx) {
    int result = change_com_port(&ctx.com_port);
    restore_main_screen(ctx);
    if (result != 1) return;
    show_port_name(ctx);
    save_whole_screen(ctx.main_screen);
}
