/*
 * Draws the key legend below whatever form is on the screen and then copies the whole screen, so
 * it must be called after the form is drawn for the copy to hold both.
 */
#include "editors/function_key_panel.h"

#include "platform/console.h"
#include "ui/screen_text.h"
#include "ui/text_functions.h"

namespace {
// Fixed texts, not built from editor_keys: a key changed there must be changed here too.
constexpr screen_text panel_texts[] = {
    {23, 20, "FUNCTION KEY DEFINITIONS"},
    {3, 22, "F1 - Insert (above)"},
    {28, 22, "F3 - Save and Goto Previous"},
    {62, 22, "F10 - Delete"},
    {3, 23, "F2 - Save and Exit"},
    {28, 23, "F4 - Save and Goto Next"},
    {62, 23, "<ESC> - Exit"},
};
}  // namespace

int draw_chnl_f_key_screen(screen_buffer& scr_ptr) {
    text_info ti_save;
    // Taken before box and the texts can alter the colours, window or cursor.
    console::get_text_info(&ti_save);
    box(1, 19, 80, 24, blue, light_grey);
    draw_screen_texts(panel_texts);
    save_whole_screen(scr_ptr);
    restore_text_info(ti_save);
    return 0;
}
