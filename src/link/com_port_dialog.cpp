/*
 * Names the COM ports and runs the dialog that changes the current one. The dialog saves the text
 * settings, draws its screen, reads a number and restores the settings before the chosen port is
 * tried. The caller's port number is written only after that port has opened.
 */
#include "link/com_port_dialog.h"

#include <cstring>

#include "link/link_screens.h"
#include "link/radio_transfer.h"
#include "platform/console.h"
#include "ui/field_entry.h"
#include "ui/keys.h"
#include "ui/text_functions.h"

namespace {
constexpr const char* port_names[] = {"COM1", "COM2", "COM3", "COM4"};
constexpr unsigned port_count = 4;
}  // namespace

int get_com_port_string(char* tmp_str, unsigned com_port) {
    if (com_port >= port_count) return 1;
    std::strcpy(tmp_str, port_names[com_port]);
    return 0;
}

int change_com_port(unsigned short* com_port) {
    text_info ti_save;
    console::get_text_info(&ti_save);
    unsigned char dialog_screen[screen_buffer_size];
    draw_com_port_screen(dialog_screen);
    console::window(10, 10, 60, 20);
    // Starts empty, so a port number outside 0 to 3 shows a blank name rather than uninitialised
    // memory.
    char name[8] = "";
    get_com_port_string(name, *com_port);
    write_in(23, 3, blue, cyan, name);
    help("Enter the number of the new COM port, 1-4");
    console::set_text_color(blue);
    console::set_background(cyan);
    console::goto_xy(21, 6);
    console::print("%d", *com_port + 1);
    console::goto_xy(21, 6);
    // The screen counts from 1 and the stored number from 0: entering 3 stores 2, which is COM3.
    int entered = update_int_field(1, *com_port + 1, white, black, 1, 4);
    restore_text_info(ti_save);
    if (entered == -1) return 0;
    // Opened and closed at once: the port exists and nobody else holds it.
    serial_open_info info;
    serial_port* port = open_radio_port(static_cast<unsigned>(entered - 1), &info);
    if (!port) {
        char text[81];
        port_refusal_text(info, "type a key to continue", text);
        help(text);
        error_beep();
        read_char();
        return 2;
    }
    // Closed before returning, so that a later transfer can open the port itself.
    serial_close(port);
    *com_port = static_cast<unsigned short>(entered - 1);
    return 1;
}
