#include <cerrno>
#include <cstdio>

#include "link/link_screens.h"
#include "link/radio_transfer.h"
#include "ui/keys.h"
#include "ui/text_functions.h"

serial_port* open_radio_port(unsigned com_port, serial_open_info* info) {
    serial_open_info dummy;
    if (!info) info = &dummy;
    *info = serial_open_info{};
    const char* path = serial_device_path(static_cast<int>(com_port));
    if (!path) {
        info->error = ENODEV;
        return nullptr;
    }
    return serial_open_path(path, radio_queue_size, radio_queue_size, serial_watch_keyboard, info);
}

void port_refusal_text(const serial_open_info& info, const char* tail, char (&text)[81]) {
    if (info.error == EBUSY && info.lock_holder > 0)
        std::snprintf(text, sizeof text, "Port in use by process %d!, %s", info.lock_holder, tail);
    else
        std::snprintf(text, sizeof text, "Port not available!, %s", tail);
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
    serial_open_info info;
    serial_port* port = open_radio_port(com_port, &info);
    char text[81];
    if (port && serial_set_line(port, 1200, parity_none, 8, 1) != 0) {
        // Sending at whatever speed the driver kept would program nothing.
        serial_close(port, 0);
        port = nullptr;
        std::snprintf(text, sizeof text,
                      "Port will not take 1200 baud 8N1!, select a different port");
    } else if (!port) {
        port_refusal_text(info, "select a different port", text);
    }
    if (!port) {
        restore_text_info(ti_save);
        help(text);
        error_beep();
    }
    return port;
}
