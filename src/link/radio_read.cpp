#include <cstdio>
#include <cstring>

#include "link/link_core.h"
#include "link/link_screens.h"
#include "link/radio_transfer.h"
#include "ui/keys.h"
#include "ui/text_functions.h"

namespace {

constexpr const char* read_error_message = "Radio Read Error, type a key to continue";

// While the wake and the command leave the port any key stops the read,
// ESC with a message; among the records only ESC does, and other keys
// are swallowed.
struct read_keys {
    link_step step = link_step::wake;

    bool stop() {
        if (step == link_step::records) return esc_function() != 0;
        if (!console::key_waiting()) return false;
        if (read_char() == key_esc)
            help(step == link_step::wake ? "Read Aborted by user, type a key to continue"
                                         : "Read aborted by user, type a key to continue");
        return true;
    }
};

void show_record(const link_progress& p) {
    char text[48];
    std::snprintf(text, sizeof text, "Reading radio, byte %d, ESC aborts", p.done - 1);
    help(text);
}

// The help-line text a read ends with; null where the text on the help
// line already says it (a key at the wake or the command).
const char* ending_message(const link_outcome& out, char (&text)[81]) {
    switch (out.result) {
        case link_result::done:
            return "Read from radio complete, type a key to continue";
        case link_result::cancelled:
            return out.step == link_step::records ? "Read Aborted by User, type a key to continue"
                                                  : nullptr;
        case link_result::no_answer:
            return "No data received from radio, type a key to continue";
        case link_result::incomplete:
            // "+": the bytes that say how long the image is did not all
            // come, so it holds at least that many.
            std::snprintf(text, sizeof text,
                          "Radio Read Error, image incomplete, %d of %d%s bytes, type a key to "
                          "continue",
                          out.bytes, out.expected, out.expected_exact ? "" : "+");
            return text;
        case link_result::unplugged:
            return port_went_away_message;
        case link_result::read_error:
        case link_result::line_lost:
            break;
    }
    return read_error_message;
}

}  // namespace

int esc_function() {
    if (!console::key_waiting()) return 0;
    return read_char() == key_esc ? 1 : 0;
}

int radio_read_exit_cleanup(serial_port* pPort, text_info ti_save) {
    error_beep();
    read_char();
    serial_close(pPort);
    restore_text_info(ti_save);
    return 0;
}

namespace {

// The read of keys R and V; when tell_done is false a complete read ends
// without its message, beep and key, for the caller to tell what it found.
int read_radio(unsigned char* target, unsigned com_port, bool tell_done) {
    text_info ti_save;
    console::get_text_info(&ti_save);
    serial_port* port = begin_transfer(com_port, ti_save);
    if (!port) return 1;
    draw_read_running_screen();
    read_keys keys;
    link_options options;
    options.cancel = [&keys] { return keys.stop(); };
    options.step = [&keys](link_step s) { keys.step = s; };
    options.progress = show_record;
    // The radio's image is read aside: the one being edited is replaced
    // only by a whole one.
    unsigned char image[e2_size];
    serial_transport line(port);
    const link_outcome out = link_read(line, image, options);
    if (out.result == link_result::done) std::memcpy(target, image, e2_size);
    if (out.result == link_result::done && !tell_done) {
        serial_close(port);
        restore_text_info(ti_save);
        return 0;
    }
    char text[81];
    if (const char* message = ending_message(out, text)) help(message);
    radio_read_exit_cleanup(port, ti_save);
    return out.result == link_result::done ? 0 : 1;
}

}  // namespace

int read_from_radio(unsigned char* target, unsigned com_port) {
    return read_radio(target, com_port, true);
}

int read_radio_to_verify(unsigned char* target, unsigned com_port) {
    return read_radio(target, com_port, false);
}
