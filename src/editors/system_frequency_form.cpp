#include "editors/system_frequency_form.h"

#include <array>

#include "encoding/synth_frequency.h"
#include "platform/console.h"
#include "ui/field_entry.h"
#include "ui/form_state.h"
#include "ui/keys.h"
#include "ui/screen_text.h"
#include "ui/text_functions.h"

namespace {

constexpr screen_text fixed_texts[] = {
    {24, 2, "EDITING TRUNKED SYSTEM'S FREQUENCIES"},
    {6, 4, "Enter the system number to edit"},
};

// One field of the form: its label, where its value is shown and typed, the
// prompt and the check of the typed value (none for the system number).
struct form_field {
    char label[4];
    int label_col;
    int col, row;
    const char* prompt;
    check_function check;
};

constexpr int num_fields = sys_freq_num_states / 2;
constexpr int sys_num_col = 40, sys_num_row = 4;

constexpr const char* tx_prompt = "Enter TX frequency in MHz followed by a CR";
constexpr const char* rx_prompt = "Enter RX frequency in MHz followed by a CR";

// The pairs stand in five groups of five lines (the last group has four):
// pair N is in group (N - 1) / 5, its T field on row 7 + 2 * line and its R
// field just below.
constexpr int group_label_cols[] = {5, 20, 35, 50, 65};
constexpr int group_value_cols[] = {8, 23, 39, 54, 69};

constexpr std::array<form_field, num_fields> make_fields() {
    std::array<form_field, num_fields> f{};
    f[0] = {"", 0, sys_num_col, sys_num_row, "Enter system number to edit", nullptr};
    for (int n = 1; n <= num_repeaters; ++n) {
        const int group = (n - 1) / 5, line = (n - 1) % 5;
        for (int rx = 0; rx <= 1; ++rx) {
            form_field& field = f[2 * n - 1 + rx];
            int i = 0;
            if (n >= 10) field.label[i++] = static_cast<char>('0' + n / 10);
            field.label[i++] = static_cast<char>('0' + n % 10);
            field.label[i++] = rx ? 'R' : 'T';
            field.label[i] = '\0';
            field.label_col = group_label_cols[group];
            field.col = group_value_cols[group];
            field.row = 7 + 2 * line + rx;
            field.prompt = rx ? rx_prompt : tx_prompt;
            field.check = rx ? rx_freq_chk : tx_freq_chk;
        }
    }
    return f;
}

constexpr std::array<form_field, num_fields> fields = make_fields();

// Shown values are blue on cyan; the entry routines put back the attribute
// they find, so it is set before every entry.
void set_value_colors() {
    console::set_text_color(blue);
    console::set_background(cyan);
}

int enter_system_number(int sys_to_edit) {
    const form_field& f = fields[0];
    help(f.prompt);
    set_value_colors();
    console::goto_xy(f.col, f.row);
    const int v = update_int_field(2, sys_to_edit, white, black, 1, num_systems);
    return v == -1 ? 0 : v;
}

void enter_frequency(int k, sys_freq* sys_freq_image) {
    const form_field& f = fields[k];
    help(f.prompt);
    set_value_colors();
    console::goto_xy(f.col, f.row);
    float* value = &sys_freq_at(*sys_freq_image, k - 1);
    // Moved to the grid, refused, or abandoned: the technician should look.
    if (new_update_float_field(value, white, black, 8, "%8.4f", f.check) != 0) error_beep();
}

}  // namespace

int draw_sys_freq_screen(screen_buffer& scr_ptr) {
    // The system number's label is one of the fixed texts.
    draw_form_screen(scr_ptr, fixed_texts, [] {
        for (const auto& f : fields)
            if (f.check != nullptr) write_in(f.label_col, f.row, blue, light_grey, f.label);
    });
    return 0;
}

sys_freq_state_var sys_freq_state_mach(sys_freq_state_var state, int key) {
    return static_cast<sys_freq_state_var>(
        form_next_state(state, key, sys_freq_num_states, key_up, key_down));
}

int process_sys_freq_state(sys_freq_state_var state, int sys_to_edit, sys_freq* sys_freq_image) {
    if (state < 0 || state >= sys_freq_num_states) return -1;
    const int k = state / 2;
    if (state % 2 == 0) {
        console::goto_xy(fields[k].col, fields[k].row);
        return 0;
    }
    if (k == 0) return enter_system_number(sys_to_edit);
    enter_frequency(k, sys_freq_image);
    return 0;
}

// The values of one system as the form shows them, for the system loop.
void draw_sys_freq_values(int sys_to_edit, const sys_freq& sys_freq_image) {
    set_value_colors();
    console::goto_xy(sys_num_col, sys_num_row);
    console::print("%d", sys_to_edit);
    for (int k = 1; k < num_fields; ++k) {
        console::goto_xy(fields[k].col, fields[k].row);
        console::print("%8.4f", static_cast<double>(sys_freq_at(sys_freq_image, k - 1)));
    }
}
