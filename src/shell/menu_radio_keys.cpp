#include "shell/menu_radio_keys.h"

#include <string>

#include "encoding/eeprom_image.h"
#include "files/data_file.h"
#include "files/left_out_notice.h"
#include "fleet/radio_verify.h"
#include "link/com_port_dialog.h"
#include "link/radio_transfer.h"
#include "platform/text_format.h"
#include "ui/keys.h"
#include "ui/text_functions.h"

namespace {

// "Radio differs: 3 bytes, first channel 3 Transmit Frequency (radio
// 450.0125, data 450.0250), type a key to continue" when it fits the help
// line; otherwise with the shorter ending, then without the values (every
// field's name fits then), the name cut only should one ever be longer.
std::string differs_text(const verify_report& r) {
    struct form {
        bool values;
        const char* tail;
    };
    constexpr form forms[] = {
        {true, ", type a key to continue"},
        {true, ", type a key"},
        {false, ", type a key to continue"},
    };
    const std::string head = text_format("Radio differs: %d byte%s, first ", r.differing_bytes,
                                         r.differing_bytes == 1 ? "" : "s");
    const std::string values = " (radio " + r.first.radio + ", data " + r.first.file + ")";
    for (const form& f : forms) {
        const std::string text = head + r.first.subject + (f.values ? values : "") + f.tail;
        if (text.size() <= static_cast<std::size_t>(screen_cols)) return text;
    }
    const std::string tail = ", type a key";
    return head + r.first.subject.substr(0, screen_cols - head.size() - tail.size()) + tail;
}

}  // namespace

void on_program_radio(menu_context& ctx) {
    radio_data& r = ctx.radio;
    if (build_image(r.p, r.e2_map) == 0) {
        warn_left_out(r.p, "Not sent to the radio: ");
        write_to_radio(r.p, r.e2_map, ctx.com_port);
    }
    restore_main_screen(ctx);
}

void on_read_radio(menu_context& ctx) {
    if (read_from_radio(ctx.radio.e2_map, ctx.com_port) == 0) load_image(ctx.radio.e2_map, ctx.radio.p);
    restore_main_screen(ctx);
}

void on_verify_radio(menu_context& ctx) {
    // The image key 5 would send, built aside: the personality, its image
    // and the dump stay as they are.
    personality data = ctx.radio.p;
    unsigned char sent[e2_size];
    if (image_build(data, sent) != image_build_result::built) {
        help("EEPROM size exceeded, nothing to verify, type a key to continue");
        error_beep();
        read_char();
        restore_main_screen(ctx);
        return;
    }
    unsigned char radio[e2_size];
    if (read_radio_to_verify(radio, ctx.com_port) == 0) {
        const int length = radio_image_length(data);
        const verify_report r = compare_images(sent, radio, length, 0);
        if (r.differing_bytes == 0) {
            help(text_format("Radio verified, %d bytes as in the data, type a key to continue",
                             length)
                     .c_str());
        } else {
            help(differs_text(r).c_str());
            error_beep();
        }
        read_char();
    }
    restore_main_screen(ctx);
}

void on_change_port(menu_context& ctx) {
    int result = change_com_port(&ctx.com_port);
    restore_main_screen(ctx);
    if (result != 1) return;
    show_port_name(ctx);
    save_whole_screen(ctx.main_screen);
}
