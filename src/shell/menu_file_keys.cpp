/*
 * Each key hands the current file name to a disk routine; save and load then redraw that name,
 * because their dialog may have changed it, while a report needs only a restore.
 */
#include "shell/menu_file_keys.h"

#include "files/config_report.h"
#include "files/data_file.h"
#include "files/disk_directory.h"

void on_save_file(menu_context& ctx) {
    write_to_disk(ctx.curr_file, ctx.radio.p, ctx.radio.e2_map);
    show_file_name(ctx);
}

void on_load_file(menu_context& ctx) {
    read_from_disk(ctx.curr_file, ctx.radio.p, ctx.radio.e2_map);
    show_file_name(ctx);
}

void on_write_report(menu_context& ctx) {
    wrt_cfg(ctx.curr_file, ctx.radio.p);
    restore_main_screen(ctx);
}

void on_directory(menu_context&) {
    disk_dir();
}
