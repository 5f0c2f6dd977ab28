/*
 * Draws tables of fixed texts through the console, and builds a form's screen by painting, boxing,
 * writing the texts and then copying the result into the caller's buffer.
 */
#include "ui/screen_text.h"

#include "platform/console.h"
#include "ui/text_functions.h"

void draw_screen_texts(std::span<const screen_text> texts) {
    for (const screen_text& t : texts) {
        if (t.color == same_color) {
            console::goto_xy(t.col, t.row);
            console::write_text(t.text);
            continue;
        }
        text_info ti;
        console::get_text_info(&ti);
        write_in(t.col, t.row, t.color, attr_background(ti.attribute), t.text);
    }
}

void draw_form_screen(screen_buffer& scr_ptr, std::span<const screen_text> texts,
                      const std::function<void()>& draw_more) {
    text_info ti_save;
    console::get_text_info(&ti_save);
    paint_whole_screen(blue);
    box(1, 1, 80, 18, light_grey, blue);
    // box leaves the window at the whole screen, so the texts' places count from its corner.
    draw_screen_texts(texts);
    if (draw_more) draw_more();
    save_whole_screen(scr_ptr);
    restore_text_info(ti_save);
}
