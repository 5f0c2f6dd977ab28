#include <cstdio>

#include "encoding/personality.h"
#include "link/radio_transfer.h"
#include "platform/timing.h"
#include "ui/keys.h"
#include "ui/text_functions.h"

namespace {

constexpr int record_length = 7;
// The radio has finished when it stays silent this many ticks (about 1.1 s).
constexpr unsigned long silence_ticks = 20;
// After the wake CR the radio needs a second before it takes a command;
// whatever it says meanwhile is not part of the image.
constexpr int wake_pause_ms = 1000;

constexpr char read_command[] = "CCCC00\r";

int hex_digit(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The value of len hex digits, or -1 when one of them is not a hex digit.
int hex_field(const unsigned char* s, int len) {
    int value = 0;
    for (int i = 0; i < len; ++i) {
        int d = hex_digit(s[i]);
        if (d < 0) return -1;
        value = value << 4 | d;
    }
    return value;
}

// Stores one complete record; false for a record that is not one: no CR in
// seventh place, a character that is not a hex digit, or an address beyond
// the image.
bool store_record(const unsigned char (&record)[record_length], unsigned char* e2_map) {
    if (record[6] != '\r') return false;
    int addr = hex_field(record, 4);
    int data = hex_field(record + 4, 2);
    if (addr < 0 || data < 0 || addr >= e2_size) return false;
    e2_map[addr] = static_cast<unsigned char>(data);
    return true;
}

// Waits for the transmitter to empty; any key aborts (true), ESC with the
// message given. A lost line counts as an abort without a message.
bool wait_sent_or_key(serial_port* port, const char* esc_message) {
    for (;;) {
        int empty = serial_tx_empty(port);
        if (empty == serial_line_lost) {
            help("Radio Read Error, type a key to continue");
            return true;
        }
        if (console::key_waiting()) {
            if (read_char() == key_esc) help(esc_message);
            return true;
        }
        if (empty) return false;
        serial_tx_wait(port);
    }
}

// Ends the read with a message on the help line.
int finish(serial_port* port, const text_info& ti_save, const char* message, int result) {
    help(message);
    radio_read_exit_cleanup(port, ti_save);
    return result;
}

// Takes records until the radio falls silent.
int collect_records(serial_port* port, const text_info& ti_save, unsigned char* e2_map) {
    unsigned char record[record_length];
    int position = 0;
    int count = 0;
    for (;;) {
        int c = serial_wait_char(port, silence_ticks, esc_function);
        if (c == serial_aborted)
            return finish(port, ti_save, "Read Aborted by User, type a key to continue", 1);
        if (c == serial_line_lost)
            return finish(port, ti_save, "Radio Read Error, type a key to continue", 1);
        if (c == serial_timed_out) {
            // Silence before a single record is a radio that did not answer,
            // not an image: nothing is decoded.
            if (count == 0)
                return finish(port, ti_save, "No data received from radio, type a key to continue",
                              1);
            return finish(port, ti_save, "Read from radio complete, type a key to continue", 0);
        }
        record[position++] = static_cast<unsigned char>(c);
        if (position < record_length) continue;
        position = 0;
        char text[48];
        std::snprintf(text, sizeof text, "Reading radio, byte %d, ESC aborts", count);
        help(text);
        ++count;
        if (!store_record(record, e2_map))
            return finish(port, ti_save, "Radio Read Error, type a key to continue", 1);
    }
}

}  // namespace

int esc_function(serial_port*, unsigned long*) {
    if (!console::key_waiting()) return 0;
    return read_char() == key_esc ? 1 : 0;
}

int radio_read_exit_cleanup(serial_port* pPort, text_info ti_save) {
    error_beep();
    read_char();
    serial_close(pPort, 0);
    restore_text_info(ti_save);
    return 0;
}

int read_from_radio(unsigned char* e2_map, unsigned com_port) {
    text_info ti_save;
    console::get_text_info(&ti_save);
    serial_port* port = begin_transfer(com_port, ti_save);
    if (!port) return 1;
    serial_send_char(port, '\r');
    if (wait_sent_or_key(port, "Read Aborted by user, type a key to continue")) {
        radio_read_exit_cleanup(port, ti_save);
        return 1;
    }
    timing::delay_ms(wake_pause_ms);
    int c;
    while ((c = serial_take_char(port)) != serial_nothing_waiting) {
        if (c == serial_line_lost)
            return finish(port, ti_save, "Radio Read Error, type a key to continue", 1);
    }
    serial_send_buffer(port, read_command, record_length);
    if (wait_sent_or_key(port, "Read aborted by user, type a key to continue")) {
        radio_read_exit_cleanup(port, ti_save);
        return 1;
    }
    return collect_records(port, ti_save, e2_map);
}
