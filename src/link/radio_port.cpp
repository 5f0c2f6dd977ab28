/*
 * Opens the serial port for a transfer, or puts on the help line why it could not. The prompt
 * comes first, and the port is touched only after a key other than ESC. A port handed back is the
 * caller's to close; a null return has already restored ti_save.
 */
#include <cerrno>
#include <cstdio>

#include "link/link_core.h"
#include "link/link_screens.h"
#include "link/radio_transfer.h"
#include "platform/timing.h"
#include "ui/keys.h"
#include "ui/text_functions.h"

serial_port* open_radio_port(unsigned com_port, serial_open_info* info) {
    return serial_open_path(serial_device_path(static_cast<int>(com_port)), link_queue_size,
                            link_queue_size, serial_watch_keyboard, info);
}

void port_refusal_text(const serial_open_info& info, const char* tail, char (&text)[81]) {
    // A holder is named only for EBUSY with a process number above zero; snprintf cuts a long tail
    // to 80 characters.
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
    // Sending at whatever speed the driver kept would program nothing: a
    // port that will not take the line is closed again and refused.
    link_open_info info;
    serial_port* port =
        link_open(serial_device_path(static_cast<int>(com_port)), serial_watch_keyboard, &info);
    if (port) {
        // This thread paces the line.
        timing::wake_on_time();
        // The prompt's window is still set here, so the caller must restore ti_save when its
        // transfer ends.
        return port;
    }
    char text[81];
    if (info.line_refused)
        std::snprintf(text, sizeof text,
                      "Port will not take 1200 baud 8N1!, select a different port");
    else
        port_refusal_text(info.open, "select a different port", text);
    restore_text_info(ti_save);
    help(text);
    error_beep();
    return nullptr;
}
