// Main-menu keys for the technician's files: '6' save the data file, '7'
// load it, 'W' write the configuration report, 'X' list the directory.
#pragma once

#include "shell/main_menu.h"

// '6' and '7': the save or load dialog on ctx.curr_file, then the main
// screen with the (possibly new) file name shown and kept.
void on_save_file(menu_context& ctx);
void on_load_file(menu_context& ctx);

// 'W': the report named after ctx.curr_file, then the main screen back.
void on_write_report(menu_context& ctx);

// 'X': the directory listing, which puts the screen back itself.
void on_directory(menu_context& ctx);
