#include <algorithm>
#include <cstdio>

#include "encoding/personality.h"
#include "link/radio_transfer.h"
#include "platform/timing.h"
#include "ui/keys.h"
#include "ui/text_functions.h"

namespace {

constexpr int header_bytes = 48;
constexpr int channel_bytes = 16;
constexpr int system_bytes = 144;

// The radio takes a character every 30 ms once the line is idle; the end
// command needs a moment more, and longer still the second time.
constexpr int character_pause_ms = 30;
constexpr int first_end_pause_ms = 50;
constexpr int second_end_pause_ms = 800;

constexpr const char* end_command = "0000MB\r";

enum class sent { ok, escaped, line_lost };

// Queues one character and waits until it has left the port, watching the
// keyboard. ESC stops the write, but only after this character has gone, so
// the radio never sees half a character; other keys are dropped.
sent send_paced(serial_port* port, char c) {
    bool escaped = false;
    if (serial_send_char(port, static_cast<unsigned char>(c)) != 0) return sent::line_lost;
    for (;;) {
        int empty = serial_tx_empty(port);
        if (empty == serial_line_lost) return sent::line_lost;
        if (empty) break;
        // Keys are taken even after ESC, so a waiting key never turns the
        // wait on the port and the keyboard into a busy loop.
        if (console::key_waiting() && read_char() == key_esc) escaped = true;
        serial_tx_wait(port);
    }
    if (!escaped && console::key_waiting() && read_char() == key_esc) escaped = true;
    if (escaped) return sent::escaped;
    timing::delay_ms(character_pause_ms);
    return sent::ok;
}

// Record i of the write: image byte i, or the end command after the last.
void format_record(const unsigned char* e2_map, int i, int count, char (&record)[16]) {
    if (i < count)
        std::snprintf(record, sizeof record, "%04X%02X\r", static_cast<unsigned>(i),
                      static_cast<unsigned>(e2_map[i]));
    else
        std::snprintf(record, sizeof record, "%s", end_command);
}

void show_progress(int i, int records) {
    char text[64];
    std::snprintf(text, sizeof text, "Programming Radio, %5.2f%% complete", i * 100.0 / records);
    help(text);
}

// A device that went away mid-write: the radio holds part of an image.
void report_line_lost(serial_port* port, const text_info& ti_save) {
    serial_close(port, 0);
    restore_text_info(ti_save);
    help("Serial port lost, the radio is not completely programmed, type a key to continue");
    error_beep();
    read_char();
}

}  // namespace

int radio_image_length() {
    const int num_ch = programmed_channel_run();
    const int num_sys = used_system_run();
    int count = header_bytes + channel_bytes * num_ch + system_bytes * num_sys;
    // Systems in use without a trunked channel have no room in the image;
    // the write never reads past its end.
    return std::min(count, e2_size);
}

int write_to_radio(unsigned char* e2_map, unsigned com_port) {
    text_info ti_save;
    console::get_text_info(&ti_save);
    serial_port* port = begin_transfer(com_port, ti_save);
    if (!port) return 0;
    const int count = radio_image_length();
    const int records = count + 2;
    for (int i = 0; i < records; ++i) {
        show_progress(i, records);
        if (i == count) timing::delay_ms(first_end_pause_ms);
        if (i == count + 1) timing::delay_ms(second_end_pause_ms);
        char record[16];
        format_record(e2_map, i, count, record);
        for (const char* c = record; *c; ++c) {
            sent s = send_paced(port, *c);
            if (s == sent::line_lost) {
                report_line_lost(port, ti_save);
                return 0;
            }
            if (s == sent::escaped) {
                serial_close(port, 0);
                restore_text_info(ti_save);
                return 0;
            }
        }
    }
    serial_close(port, 0);
    restore_text_info(ti_save);
    return 0;
}
