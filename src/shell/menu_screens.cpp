/*
 * Draws the menu's screens from fixed tables of positioned texts and saves each result into the
 * caller's buffer. The two confirmations share one routine and differ in colour, wording and
 * question column. The information screen and the confirmations put the caller's console state
 * back afterwards, while the main screen leaves the full window set.
 */
#include "shell/menu_screens.h"

#include "platform/console.h"
#include "ui/screen_text.h"
#include "ui/text_functions.h"

namespace {

// Left entries start at column 3 and the longest, 36 characters, ends at 38, clear of the right
// group at 42. Row 16 holds labels only: show_file_name writes at column 17 and show_port_name at
// 62, so moving a label means changing those too.
constexpr screen_text main_screen_texts[] = {
    {25, 2, "QOR Programming Software"},
    {26, 3, "Telquin Engineering, Inc.  1996"},
    {3, 6, "1 - Display info about this software"},
    {3, 7, "2 - Edit the radio configuration"},
    {3, 8, "3 - Edit the channel data"},
    {3, 9, "4 - Edit frequencies of the system"},
    {3, 10, "5 - Program the radio"},
    {3, 11, "6 - Save the data to the disk"},
    {42, 6, "7 - Read the data from the disk"},
    {42, 7, "8 - Change serial port"},
    {42, 8, "W - Write configuration to text file"},
    {42, 9, "R - Read the data out of the radio"},
    {42, 10, "* - Clear data out of computer"},
    {42, 11, "X - Display the disk directory"},
    {42, 12, "V - Verify the radio against the data"},
    {25, 14, "ESC to quit this program"},
    {3, 16, "Current file:"},
    {55, 16, "Using:"},
};

constexpr screen_text info_screen_texts[] = {
    {2, 3, "Telquin Programming Software."},     {2, 4, "Part, Wembric-Q-K, Version 1.12"},
    {2, 6, "This software is used to program:"}, {2, 7, "Vertex UHF FTL-7011 Mobile Radio"},
    {2, 10, "Telquin Engineering, Inc."},        {2, 11, "1400 Harbour Line Road, Suite 12"},
    {2, 12, "Port Allenby, OR 97000"},           {2, 14, "Telephone (503) 555-0142"},
    {2, 17, "Key 5 programs the radio and returns to the menu without a word;"},
    {2, 18, "key V reads the radio and tells whether it holds the data."},
};

// The two confirmations: a box with a question and a hint, the hint also on
// the help line.
void draw_confirmation(screen_buffer& scr_ptr, int bk_color, int question_col, const char* question,
                       const char* hint) {
    text_info ti_save;
    console::get_text_info(&ti_save);
    box(25, 10, 70, 15, bk_color, white);
    // Positions now count from the box's corner: column 15, row 2 is column 39, row 11 of the
    // screen.
    console::window(25, 10, 70, 15);
    console::goto_xy(question_col, 2);
    console::write_text(question);
    console::goto_xy(5, 4);
    console::write_text(hint);
    console::save_region(25, 10, 70, 15, scr_ptr);
    restore_text_info(ti_save);
    // Written after the console state is restored, so the help line is not part of the saved box.
    help(hint);
}

}  // namespace

void draw_main_screen(screen_buffer& scr_ptr) {
    paint_whole_screen(blue);
    box(1, 1, 80, 18, blue, white);
    console::window(1, 1, 80, 18);
    draw_screen_texts(main_screen_texts);
    // The help line lies outside the 18-row box, so the full window comes back before it is
    // written; saving last keeps it in the picture.
    console::window(1, 1, screen_cols, screen_rows);
    help("Select the operation which you wish to perform");
    save_whole_screen(scr_ptr);
}

void draw_info_screen(screen_buffer& scr_ptr) {
    text_info ti_save;
    // Taken before anything is painted, so the caller gets back its own window and colours.
    console::get_text_info(&ti_save);
    paint_whole_screen(blue);
    console::window(1, 1, screen_cols, screen_rows);
    console::set_text_color(white);
    console::set_background(blue);
    draw_screen_texts(info_screen_texts);
    help("Type any key to return to main menu");
    save_whole_screen(scr_ptr);
    restore_text_info(ti_save);
}

void draw_are_you_sure_screen(screen_buffer& scr_ptr) {
    draw_confirmation(scr_ptr, green, 15, "Are you sure?",
                      "\"y\" to exit, any other key to continue");
}

void draw_are_you_sure_clr_screen(screen_buffer& scr_ptr) {
    // The longer question starts further left: 27 characters from column 10 end at 36, inside the
    // 46-column box.
    draw_confirmation(scr_ptr, red, 10, "Clear all data in computer?",
                      "\"y\" to clear, any other key to continue");
}
