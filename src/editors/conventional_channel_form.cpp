/*
 * Draws and edits the thirteen fields of a conventional channel from one table, whose rows give
 * each field's label, places, format and member. A state from 0 to 25 picks row state / 2: an even
 * state only puts the cursor on the value, an odd one edits it. The caller passes the result of
 * conv_state_mach to process_conv_state, which works directly on the channel image. Frequencies
 * and codes have checked entries, the codes according to the method chosen for them; the other
 * fields take a whole number from 0 up to the row's limit.
 */
#include "editors/conventional_channel_form.h"

#include <algorithm>

#include "encoding/eeprom_layout.h"
#include "encoding/field_id.h"
#include "encoding/synth_frequency.h"
#include "encoding/tone_encoding.h"
#include "platform/console.h"
#include "ui/field_entry.h"
#include "ui/form_state.h"
#include "ui/keys.h"
#include "ui/screen_text.h"
#include "ui/text_functions.h"

namespace {

// Two states for each field, so the table has 26 / 2 = 13 rows. A new field needs two more states
// here, its pair in conv_state_var and its row at the matching position.
constexpr int num_states = 26;

// A field's label, where its value is shown and typed, and the member it
// shows with its format: a frequency or tone as a float, the rest as ints.
// The one-digit fields are typed with update_int_field up to lim_hi, after
// their prompt; the frequencies and codes have entries of their own.
struct field_place {
    field_id id;  // the field it edits (encoding/field_id.h)
    const char* label;
    int label_col, label_row;
    int value_col, value_row;
    // Each row sets one of these two pointers and leaves the other null. The code that shows
    // values tests the float one first.
    float conv_type::*float_value = nullptr;
    int conv_type::*int_value = nullptr;
    const char* format = "%d";
    // The limit and the prompt stay at their defaults in the frequency and code rows, which never
    // reach edit_int.
    int lim_hi = 0;
    const char* prompt = nullptr;
};

// One per field, in the order of the states.
constexpr field_place fields[num_states / 2] = {
    {field_id::conv_rx_freq, "Receive Frequency", 41, 4, 64, 4, &conv_type::rx_freq, nullptr,
     "%8.4f"},
    {field_id::conv_tx_freq, "Transmit Frequency", 41, 5, 64, 5, &conv_type::tx_freq, nullptr,
     "%8.4f"},
    {field_id::conv_sel_call_dec, "Sub audible decoding", 3, 7, 26, 7, nullptr,
     &conv_type::sel_call_dec, "%d", 2, "0=none, 1=CTCSS, 2=DPL"},
    {field_id::conv_sel_call_enc, "Sub audible encoding", 3, 8, 26, 8, nullptr,
     &conv_type::sel_call_enc, "%d", 2, "0=none, 1=CTCSS, 2=DPL"},
    {field_id::conv_busy_lockout, "Busy channel lock-out", 3, 10, 26, 10, nullptr,
     &conv_type::busy_lockout, "%d", 1, "0=OFF, 1=ENABLED"},
    {field_id::conv_scan_list_enb, "Include in scan list?", 3, 11, 26, 11, nullptr,
     &conv_type::scan_list_enb, "%d", 1, "0=Not included in list, 1=Include in list"},
    {field_id::conv_scan_group_num, "Scan group number", 3, 12, 26, 12, nullptr,
     &conv_type::scan_group_num, "%d", scan_group_max,
     "Enter the scan group number, 0 for default"},
    {field_id::conv_ch_dec, "Decoder code or freq.", 41, 7, 64, 7, &conv_type::ch_dec, nullptr,
     "%5.1f"},
    {field_id::conv_ch_enc, "Encoder code or freq.", 41, 8, 64, 8, &conv_type::ch_enc, nullptr,
     "%5.1f"},
    {field_id::conv_ext_opt_a, "External option 'A'", 41, 11, 69, 11, nullptr,
     &conv_type::ext_opt_a, "%d", 1, "Enter 0 to disable, 1 to enable"},
    {field_id::conv_tot_status, "Time out timer ON/OFF", 41, 12, 69, 12, nullptr,
     &conv_type::tot_status, "%d", 1, "Enter 0 to disable, 1 to enable"},
    {field_id::conv_rf_pwr, "RF power, 0=Low, 1=High", 41, 13, 69, 13, nullptr, &conv_type::rf_pwr,
     "%d", 1, "0 = Low power, 1 = High Power"},
    {field_id::conv_call_light, "Call light", 41, 14, 69, 14, nullptr, &conv_type::call_light, "%d",
     1, "Enter 0 to disable or 1 to enable"},
};

// Each row's id names the member the image layout keeps the field in.
static_assert(std::ranges::all_of(fields, [](const field_place& f) {
    // Checked while compiling: a row that pairs an id with another field's member stops the build.
    return f.float_value != nullptr ? eeprom_layout::layout_member_is(f.id, f.float_value)
                                    : eeprom_layout::layout_member_is(f.id, f.int_value);
}));

constexpr screen_text titles[] = {
    {20, 2, "EDITING THE INDIVIDUAL CHANNEL DATA"},
    {3, 4, "CHANNEL:"},
    {24, 4, "Conventional", red},
};

constexpr int chan_num_col = 15, chan_num_row = 4;

// A code field and the texts of its three methods.
struct code_field {
    // Pointers to members let edit_code serve both directions. The method must be the one that
    // governs the code beside it, since it decides how that code is checked.
    int conv_type::*method;
    float conv_type::*code;
    const char* no_method;
    const char* ctcss;
    const char* dpl;
};

constexpr code_field decoder = {&conv_type::sel_call_dec, &conv_type::ch_dec,
                                "Specify decoding method before entering this field. Type any key",
                                "Enter the receive CTCSS code", "Enter the receive DPL code"};
constexpr code_field encoder = {&conv_type::sel_call_enc, &conv_type::ch_enc,
                                "Specify encoding method before entering this field. Type any key",
                                "Enter the transmit CTCSS code", "Enter the transmit DPL code"};

void go_to_field(int state) {
    // The division gives both states of a field the same row: 14 and 15 both give row 7, the
    // decoder code. The state is not checked here, so callers must pass 0 to 25.
    const field_place& f = fields[state / 2];
    console::goto_xy(f.value_col, f.value_row);
}

// A checked entry beeps on everything but a value taken as typed.
void edit_checked(float* value, int width, const char* fmt, check_function check) {
    if (new_update_float_field(value, white, black, width, fmt, check) != 0) error_beep();
}

void edit_frequency(float* value, const char* prompt, check_function check) {
    help(prompt);
    // The width matches the format: 450 MHz is shown as "450.0000", eight characters.
    edit_checked(value, 8, "%8.4f", check);
}

void edit_code(conv_type& c, const code_field& f) {
    // The method is read afresh at each edit, so a change from CTCSS to DPL takes effect the next
    // time the code is edited. The stored code is not converted.
    switch (c.*f.method) {
        case 0:
            help(f.no_method);
            error_beep();
            // Holds the message on the screen until a key is typed. The key is dropped and the
            // code keeps its value.
            read_char();
            break;
        case 1:
            help(f.ctcss);
            edit_checked(&(c.*f.code), 5, "%5.1f", pl_freq_chk);
            break;
        case 2:
            help(f.dpl);
            // DPL codes are edited without decimals, while CTCSS tones have one: 127.3 fills the
            // five places.
            edit_checked(&(c.*f.code), 5, "%5.0f", dpl_chk);
            break;
        default:
            break;
    }
}

void edit_int(conv_type& c, const field_place& f) {
    help(f.prompt);
    const int v = update_int_field(1, c.*f.int_value, white, black, 0, f.lim_hi);
    // -1 means there is no new value to store. It cannot be mistaken for an entry, because the
    // lowest value allowed is 0.
    if (v != -1) c.*f.int_value = v;
}

}  // namespace

int draw_conv_chnl_screen(screen_buffer& scr_ptr) {
    draw_form_screen(scr_ptr, titles, [] {
        // The labels come from the same rows as the values, so a row added to the table appears on
        // the form without further drawing code.
        for (const auto& f : fields) write_in(f.label_col, f.label_row, blue, light_grey, f.label);
    });
    return 0;
}

void show_conv_chnl_values(int chan_to_edit, const ltr_or_conv* chan_image) {
    const conv_type& c = chan_image->convent;
    console::goto_xy(chan_num_col, chan_num_row);
    console::print("%d", chan_to_edit);
    for (const field_place& f : fields) {
        console::goto_xy(f.value_col, f.value_row);
        // The pointer that is set decides the type passed to print, and it must agree with the
        // row's format: "%d" for an int, an "f" format for a double.
        if (f.float_value != nullptr)
            console::print(f.format, static_cast<double>(c.*f.float_value));
        else
            console::print(f.format, c.*f.int_value);
    }
    // State 0 is row 0, so the cursor ends at column 64, row 4, where editing starts.
    go_to_field(rx_freq_ent);
}

conv_state_var conv_state_mach(conv_state_var state, int key) {
    return static_cast<conv_state_var>(form_next_state(state, key, num_states, key_up, key_down));
}

int process_conv_state(conv_state_var conv_state, ltr_or_conv* chan_image) {
    // Comes before any use of the table, as a state outside the range would index past its ends.
    if (conv_state < 0 || conv_state >= num_states) return -1;
    if (conv_state % 2 == 0) {
        go_to_field(conv_state);
        return 0;
    }
    // Puts the cursor back on the value before the entry begins, whatever was written last.
    go_to_field(conv_state);
    conv_type& c = chan_image->convent;
    // The four float fields are handled here because each needs its own check or prompts. The
    // remaining odd states fall through to the table.
    switch (conv_state) {
        case rx_freq_ent_mod:
            edit_frequency(&c.rx_freq, "Enter RX frequency in MHz followed by a CR", rx_freq_chk);
            return 0;
        case tx_freq_ent_mod:
            edit_frequency(&c.tx_freq, "Enter TX frequency in MHz followed by a CR", tx_freq_chk);
            return 0;
        case dec_code_ent_mod:
            edit_code(c, decoder);
            return 0;
        case enc_code_ent_mod:
            edit_code(c, encoder);
            return 0;
        default:
            break;
    }
    const field_place& f = fields[conv_state / 2];
    // The nine whole-number rows have both a member and a prompt. The test keeps edit_int from
    // using a null pointer if a row without them gets this far.
    if (f.int_value != nullptr && f.prompt != nullptr) edit_int(c, f);
    return 0;
}
