#include "shell/menu_radio_keys.h"

#include <string>

#include "encoding/eeprom_image.h"
#include "encoding/left_out.h"
#include "encoding/personality.h"
#include "link/com_port_dialog.h"
#include "link/radio_transfer.h"
#include "ui/keys.h"
#include "ui/text_functions.h"

namespace {

// Channels and systems the image cannot carry are named before they are
// missed in the radio, with the beep; any key goes on with the programming.
void warn_left_out() {
    const left_out_records left = image_left_out();
    if (left.channels == 0 && left.systems == 0) return;
    const std::string prefix = "Not sent to the radio: ";
    const std::string suffix = "; type a key";
    const std::string text =
        prefix + left_out_text(left, screen_cols - prefix.size() - suffix.size()) + suffix;
    help(text.c_str());
    error_beep();
    read_char();
}

}  // namespace

void on_program_radio(menu_context& ctx) {
    if (image_gen(e2_map) == 0) {
        warn_left_out();
        write_to_radio(e2_map, ctx.com_port);
    }
    restore_main_screen(ctx);
}

void on_read_radio(menu_context& ctx) {
    if (read_from_radio(e2_map, ctx.com_port) == 0) image_read(e2_map);
    restore_main_screen(ctx);
}

void on_change_port(menu_context& ctx) {
    int result = change_com_port(&ctx.com_port);
    restore_main_screen(ctx);
    if (result != 1) return;
    get_com_port_string(ctx.tmp_str, ctx.com_port);
    write_in(62, 16, white, blue, ctx.tmp_str);
    save_whole_screen(ctx.main_screen);
}
