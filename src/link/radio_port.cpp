#include "link/link_screens.h"
#include "link/radio_transfer.h"
#include "ui/keys.h"
#include "ui/text_functions.h"

serial_port* open_radio_port(unsigned com_port) {
    int status = 0;
    return serial_open(static_cast<int>(com_port), radio_queue_size, radio_queue_size, 0, &status);
}

serial_port* begin_transfer(unsigned com_port, const text_info& ti_save) {
    unsigned char prompt_screen[screen_buffer_size];
    draw_prog_radio_screen(prompt_screen);
    console::window(10, 10, 60, 20);
    help("Type a key to continue, <ESC> to abort");
    if (read_char() == key_esc) {
        restore_text_info(ti_save);
        return nullptr;
    }
    serial_port* port = open_radio_port(com_port);
    if (!port) {
        restore_text_info(ti_save);
        help("Port not available!, select a different port");
        error_beep();
        return nullptr;
    }
    serial_set_line(port, 1200, parity_none, 8, 1);
    return port;
}
