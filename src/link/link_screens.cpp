#include "link/link_screens.h"

#include <span>

#include "ui/screen_text.h"
#include "ui/text_functions.h"

namespace {

constexpr screen_text prog_radio_texts[] = {
    {5, 3, "Put radio in programming mode and type a key to start"},
    {6, 6, "Press <ESC> to cancel"},
};

// Once the port is open the radio is being read: the prompt's words give
// way to this one line.
constexpr screen_text read_running_texts[] = {
    {5, 3, "Reading the radio, ESC aborts"},
};

constexpr screen_text com_port_texts[] = {
    {5, 3, "Current COM port:"},
    {7, 6, "New COM port:"},
};

// A framed dialog with its labels in the frame's colours, blue on light
// grey, then the whole screen copied into scr_ptr.
void draw_dialog(screen_buffer& scr_ptr, int right, std::span<const screen_text> texts) {
    text_info ti_save;
    console::get_text_info(&ti_save);
    box(10, 10, right, 20, light_grey, blue);
    console::window(10, 10, right, 20);
    draw_screen_texts(texts);
    console::window(1, 1, screen_cols, screen_rows);
    save_whole_screen(scr_ptr);
    restore_text_info(ti_save);
}

}  // namespace

int draw_prog_radio_screen(screen_buffer& scr_ptr) {
    draw_dialog(scr_ptr, 70, prog_radio_texts);
    return 0;
}

void draw_read_running_screen() {
    unsigned char scratch[screen_buffer_size];
    draw_dialog(scratch, 70, read_running_texts);
}

int draw_com_port_screen(screen_buffer& scr_ptr) {
    draw_dialog(scr_ptr, 60, com_port_texts);
    return 0;
}
