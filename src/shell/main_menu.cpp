/*
 * Runs the menu as a loop in which each pass reads one key, looks it up in a table and calls the
 * matching handler with the shared menu_context. ctx.main_screen holds the saved picture of the
 * main screen: handlers draw over the console and that picture is copied back afterwards. A
 * changed file or port name must therefore be saved into it, or the next restore brings the old
 * one back. main_menu_start has to run first, since it fills the picture and resets ctx.leave, the
 * flag that ends the loop.
 */
#include "shell/main_menu.h"

#include <cctype>
#include <cstring>

#include "encoding/personality.h"
#include "link/com_port_dialog.h"
#include "shell/menu_channel_keys.h"
#include "shell/menu_file_keys.h"
#include "shell/menu_radio_keys.h"
#include "shell/menu_screens.h"
#include "shell/menu_settings_keys.h"
#include "shell/menu_system_keys.h"
#include "ui/keys.h"
#include "ui/text_functions.h"

namespace {

constexpr const char* default_file = "radio.rad";
void set_default_file(menu_context& ctx) {
    std::strncpy(ctx.curr_file, default_file, sizeof ctx.curr_file - 1);
    ctx.curr_file[sizeof ctx.curr_file - 1] = '\0';
}

// A confirmed exit skips the restore because main_menu clears the whole screen once the loop ends.
void on_escape(menu_context& ctx) {
    draw_are_you_sure_screen(ctx.tmp_screen);
    int key = read_char();
    if (key == 'y' || key == 'Y') {
        ctx.leave = true;
        return;
    }
    restore_main_screen(ctx);
}

void on_info(menu_context& ctx) {
    draw_info_screen(ctx.info_screen);
    read_char();
    restore_main_screen(ctx);
}

// Only the personality and the file name are reset; e2_map and the port keep their values. The
// confirmed path needs no restore of its own, as show_file_name begins with one.
void on_clear(menu_context& ctx) {
    draw_are_you_sure_clr_screen(ctx.tmp_screen);
    int key = read_char();
    if (key == 'y' || key == 'Y') {
        personality_clear(ctx.radio.p);
        set_default_file(ctx);
        show_file_name(ctx);
        return;
    }
    restore_main_screen(ctx);
}

// Keys are compared after upper-casing, so a letter entered here in lower case would never match.
struct menu_entry {
    int key;
    void (*action)(menu_context&);
};

// Every key the menu offers; any other key only beeps.
// clang-format off
constexpr menu_entry menu_table[] = {
    {key_esc, on_escape},
    {'1', on_info},
    {'2', on_radio_config},
    {'3', on_channel_data},
    {'4', on_system_frequencies},
    {'5', on_program_radio},
    {'6', on_save_file},
    {'7', on_load_file},
    {'8', on_change_port},
    {'@', on_internal_parameters},
    {'R', on_read_radio},
    {'V', on_verify_radio},
    {'W', on_write_report},
    {'X', on_directory},
    {'*', on_clear},
};
// clang-format on

}  // namespace

void restore_main_screen(menu_context& ctx) {
    // The operation may have left a smaller window, and later coordinates count from the window's
    // corner.
    console::window(1, 1, screen_cols, screen_rows);
    restore_whole_screen(ctx.main_screen);
    // The colours the main screen is drawn in, whatever the operation left:
    // the directory listing is drawn in the current ones.
    console::set_text_color(white);
    console::set_background(blue);
}

void show_file_name(menu_context& ctx) {
    restore_main_screen(ctx);
    // Blanking all 33 cells first keeps the tail of a longer old name from showing behind a
    // shorter one.
    char blanks[34];
    std::memset(blanks, ' ', 33);
    blanks[33] = '\0';
    write_in(17, 16, white, blue, blanks);
    // The name has 33 cells before "Using: COMn"; a longer path shows its
    // end, where the file's own name is, rather than covering the port.
    const std::size_t len = std::strlen(ctx.curr_file);
    if (len <= 33) {
        write_in(17, 16, white, blue, ctx.curr_file);
    } else {
        // A 40-character path puts the dots in columns 17 to 19 and its characters from index 10
        // on in columns 20 to 49.
        write_in(17, 16, white, blue, "...");
        write_in(20, 16, white, blue, ctx.curr_file + len - 30);
    }
    save_whole_screen(ctx.main_screen);
}

void show_port_name(menu_context& ctx) {
    console::window(1, 1, screen_cols, screen_rows);
    // The mask keeps the port index within 0 to 3.
    get_com_port_string(ctx.tmp_str, ctx.com_port & 3);
    write_in(62, 16, white, blue, ctx.tmp_str);
}

void main_menu_start(menu_context& ctx) {
    console::text_mode();
    console::set_scrolling(false);
    personality_clear(ctx.radio.p);
    set_default_file(ctx);
    ctx.com_port = 0;
    ctx.leave = false;
    draw_main_screen(ctx.main_screen);
    show_port_name(ctx);
    write_in(17, 16, white, blue, ctx.curr_file);
    // draw_main_screen saved the picture before the names were written, so it is saved again with
    // them.
    save_whole_screen(ctx.main_screen);
}

bool main_menu_step(menu_context& ctx) {
    console::goto_xy(1, 1);
    int key = read_char();
    // toupper is defined only for character codes, so keys from 128 up are looked up unchanged.
    if (key < 128) key = std::toupper(key);
    for (const auto& entry : menu_table) {
        if (entry.key == key) {
            entry.action(ctx);
            return !ctx.leave;
        }
    }
    beep(1000, 200);
    return true;
}

int main_menu(menu_context& ctx) {
    main_menu_start(ctx);
    while (main_menu_step(ctx)) {
    }
    console::set_scrolling(true);
    console::window(1, 1, screen_cols, screen_rows);
    console::set_text_color(white);
    console::set_background(black);
    console::clear_window();
    console::present();
    return 0;
}
