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
