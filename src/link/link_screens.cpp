#include "link/link_screens.h"

#include <cstddef>

#include "ui/text_functions.h"

namespace {

struct screen_text {
    int col, row;
    const char* text;
};

constexpr screen_text prog_radio_texts[] = {
    {5, 3, "Put radio in programming mode and type a key to start"},
    {6, 6, "Press <ESC> to cancel"},
};

constexpr screen_text com_port_texts[] = {
    {5, 3, "Current COM port:"},
    {7, 6, "New COM port:"},
};

// A framed dialog with its labels in the frame's colours, blue on light
// grey, then the whole screen copied into scr_ptr.
template <std::size_t N>
void draw_dialog(unsigned char* scr_ptr, int right, const screen_text (&texts)[N]) {
    text_info ti_save;
    console::get_text_info(&ti_save);
    box(10, 10, right, 20, light_grey, blue);
    console::window(10, 10, right, 20);
    for (const auto& t : texts) {
        console::goto_xy(t.col, t.row);
        console::write_text(t.text);
    }
    console::window(1, 1, screen_cols, screen_rows);
    save_whole_screen(scr_ptr);
    restore_text_info(ti_save);
}

}  // namespace

int draw_prog_radio_screen(unsigned char* scr_ptr) {
    draw_dialog(scr_ptr, 70, prog_radio_texts);
    return 0;
}

int draw_com_port_screen(unsigned char* scr_ptr) {
    draw_dialog(scr_ptr, 60, com_port_texts);
    return 0;
}
