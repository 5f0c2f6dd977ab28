#include <algorithm>
#include <cstdio>

#include "encoding/eeprom_layout.h"
#include "encoding/personality.h"
#include "link/link_core.h"
#include "link/radio_transfer.h"
#include "ui/keys.h"
#include "ui/text_functions.h"

namespace {

void show_progress(const link_progress& p) {
    // The last report (everything sent) is not shown: the help line keeps
    // the last record's figure, which never reaches 100%.
    if (p.done >= p.total) return;
    char text[64];
    std::snprintf(text, sizeof text, "Programming Radio, %5.2f%% complete",
                  p.done * 100.0 / p.total);
    help(text);
}

// ESC stops the write once the character on its way has gone; other keys
// are dropped. Keys are taken even after ESC, so a waiting key never turns
// the wait on the port and the keyboard into a busy loop.
bool escape_typed() {
    return console::key_waiting() && read_char() == key_esc;
}

// A line lost mid-write: the radio holds part of an image. A device that
// went away is told as such, so the technician looks at the cable.
void report_line_lost(serial_port* port, const text_info& ti_save, const char* text) {
    serial_close(port);
    restore_text_info(ti_save);
    help(text);
    error_beep();
    read_char();
}

}  // namespace

int radio_image_length(const personality& p) {
    // Counted from the personality, not from the image, as the radio's old
    // program counted: every system in use goes out, named by a channel or
    // not, so a system in use with no trunked channel still sends its 144
    // bytes, erased (0xFF). A personality a load gives holds only the systems
    // its image names, and for it this is the image's own length, the bytes
    // `qor program` sends of the same file.
    const int num_ch = programmed_channel_run(p);
    const int num_sys = used_system_run(p);
    int count = eeprom_layout::header_size + eeprom_layout::record_size * num_ch +
                eeprom_layout::system_size * num_sys;
    // Systems in use without a trunked channel have no room in the image;
    // the write never reads past its end.
    return std::min(count, e2_size);
}

int write_to_radio(const personality& p, const unsigned char* image, unsigned com_port) {
    text_info ti_save;
    console::get_text_info(&ti_save);
    serial_port* port = begin_transfer(com_port, ti_save);
    if (!port) return 0;
    link_options options;
    options.cancel = escape_typed;
    options.progress = show_progress;
    serial_transport line(port);
    const link_outcome out = link_write(line, image, radio_image_length(p), options);
    if (out.result == link_result::line_lost) {
        report_line_lost(
            port, ti_save,
            "Serial port lost, the radio is not completely programmed, type a key to continue");
        return 0;
    }
    if (out.result == link_result::unplugged) {
        report_line_lost(port, ti_save, port_went_away_message);
        return 0;
    }
    // Done, or stopped by ESC without a message.
    serial_close(port);
    restore_text_info(ti_save);
    return 0;
}
