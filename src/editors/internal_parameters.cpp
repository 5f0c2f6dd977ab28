/*
 * Draws and runs a service screen for three LTR and PLL timings and an inversion flag. Each timing
 * is described by a constant ms_timing record, so one routine, edit_ms, converts between the
 * stored step count and the milliseconds on the screen for all three. edit_hidden_param saves the
 * console state, draws, and then feeds each key through hidden_rad_state_mach into
 * process_hidden_rad_state. Edits are written directly into the caller's personality, and leaving
 * the form does not undo them.
 */
#include "editors/internal_parameters.h"

#include <algorithm>

#include "editors/editor_command.h"
#include "encoding/eeprom_layout.h"
#include "encoding/field_id.h"
#include "encoding/personality.h"
#include "encoding/timers.h"
#include "platform/console.h"
#include "platform/fatal.h"
#include "ui/field_entry.h"
#include "ui/form_state.h"
#include "ui/keys.h"
#include "ui/screen_text.h"
#include "ui/text_functions.h"

namespace {

// Two states for each of the four fields; it has to grow with hidden_rad_state_var, or the added
// fields could not be reached.
constexpr int num_states = 8;
constexpr int label_col = 5, value_col = 35;
// Shared by the drawing, the cursor moves and the rewriting of adjusted values, so a field moves
// as a whole when its row changes here.
constexpr int pll_row = 10, scan_row = 12, handshake_row = 14, invert_row = 16;

// A timing kept in steps of step_ms and typed in milliseconds. An entry
// between two steps goes to the nearer one, half a step or more upwards.
struct ms_timing {
    field_id id;  // the field, as the layout and the report know it
    // A pointer to the personality member that holds the number of steps, not milliseconds.
    int personality::*steps;
    int step_ms;
    int row;
    int width;  // digits typed
    // The number is left-justified to the typed width, so "ms" stays in its column and a shorter
    // value blanks the digits of a longer one.
    const char* fmt;
    int entry_limit_ms;
    const char* prompt;

    // No more than the field takes, and no entry whose nearest step would
    // not fit the image byte.
    int limit_ms() const { return std::min(entry_limit_ms, ms_entry_limit(step_ms)); }
};

constexpr ms_timing pll_timing{
    .id = field_id::radio_pll_lock_time,
    .steps = &personality::pll_lock_time,
    .step_ms = pll_lock_step_ms,
    .row = pll_row,
    .width = 4,
    .fmt = "%-4d ms",
    .entry_limit_ms = pll_lock_entry_max_ms,
    .prompt = "Enter the PLL lock time in ms. Values quantized to 8 ms steps",
};
// With steps of 131 ms, an entry of 200 is nearer to 262 than to 131, so it is stored as 2 and
// shown as 262.
constexpr ms_timing scan_timing{
    .id = field_id::radio_ltr_scan_time,
    .steps = &personality::ltr_scan_time,
    .step_ms = ltr_scan_step_ms,
    .row = scan_row,
    .width = 5,
    .fmt = "%-5d ms",
    .entry_limit_ms = ltr_scan_entry_max_ms,
    .prompt = "Enter the LTR scan time in ms. Values quantized to 131 ms steps",
};
constexpr ms_timing handshake_timing{
    .id = field_id::radio_ltr_handshake,
    .steps = &personality::ltr_handshake,
    .step_ms = ltr_handshake_step_ms,
    .row = handshake_row,
    .width = 4,
    .fmt = "%-4d ms",
    .entry_limit_ms = ltr_handshake_entry_max_ms,
    .prompt = "Enter the LTR handshake window in ms. Values quantized to 8 ms steps",
};

// Each timing edits the member its id names in the layout.
static_assert(eeprom_layout::layout_member_is(pll_timing.id, pll_timing.steps) &&
              eeprom_layout::layout_member_is(scan_timing.id, scan_timing.steps) &&
              eeprom_layout::layout_member_is(handshake_timing.id, handshake_timing.steps));

// Offers the stored steps as milliseconds and stores the answer as steps again. With a step of 8,
// typing 100 gives 12.5 steps, which is stored as 13 and shown as 104.
void edit_ms(personality& p, const ms_timing& t) {
    help(t.prompt);
    // The .* operator binds tighter than the multiplication, so the member is read first and then
    // scaled to milliseconds.
    int v = update_int_field(t.width, p.*t.steps * t.step_ms, white, black, 0, t.limit_ms());
    if (v == -1) return;
    p.*t.steps = ms_steps(v, t.step_ms);
    // The typed value is tested, since the stored step count no longer tells whether anything was
    // rounded. An exact multiple already stands correctly on the screen.
    if (v % t.step_ms == 0) return;
    help("quantizing");
    error_beep();
    console::goto_xy(value_col, t.row);
    console::print(t.fmt, p.*t.steps * t.step_ms);
    // Printing moved the cursor past the value; this puts it back at the start of the field.
    console::goto_xy(value_col, t.row);
}

void edit_inversion(personality& p) {
    help("Enter 0 for no inversion, 1 to invert");
    int v = update_int_field(4, p.ltr_inv, white, black, 0, 1);
    if (v != -1) p.ltr_inv = v;
}

void draw_hidden_screen(const personality& p) {
    box(1, 1, 80, 24, light_grey, blue);
    console::window(1, 1, 80, 24);
    // These colours stay set while the form runs, and edit_ms relies on them when it prints an
    // adjusted value.
    console::set_text_color(blue);
    console::set_background(light_grey);
    const screen_text labels[] = {
        {30, 2, "Internal Radio Parameters"},
        {label_col, pll_row, "Pll lock time"},
        {label_col, scan_row, "LTR scan time per system"},
        {label_col, handshake_row, "LTR handshake window"},
        {label_col, invert_row, "LTR signal invert"},
    };
    draw_screen_texts(labels);
    for (const ms_timing* t : {&pll_timing, &scan_timing, &handshake_timing}) {
        console::goto_xy(value_col, t->row);
        console::print(t->fmt, p.*t->steps * t->step_ms);
    }
    console::goto_xy(value_col, invert_row);
    console::print("%-1d", p.ltr_inv);
}

}  // namespace

hidden_rad_state_var hidden_rad_state_mach(hidden_rad_state_var state, int key) {
    return static_cast<hidden_rad_state_var>(
        form_next_state(state, key, num_states, key_up, key_down));
}

int process_hidden_rad_state(personality& p, hidden_rad_state_var state) {
    switch (state) {
        case pll_lock:
            console::goto_xy(value_col, pll_row);
            break;
        case ltr_scan:
            console::goto_xy(value_col, scan_row);
            break;
        case ltr_handshake_win:
            console::goto_xy(value_col, handshake_row);
            break;
        case ltr_sig_inv:
            console::goto_xy(value_col, invert_row);
            break;
        case pll_lock_mod:
            edit_ms(p, pll_timing);
            break;
        case ltr_scan_mod:
            edit_ms(p, scan_timing);
            break;
        case ltr_handshake_win_mod:
            edit_ms(p, handshake_timing);
            break;
        case ltr_sig_inv_mod:
            edit_inversion(p);
            break;
        default:
            help("Fatal errr, Unrecognized state");
            fatal_exit("Fatal errr, Unrecognized state\n");
    }
    return 0;
}

int edit_hidden_param(personality& p) {
    text_info ti_save;
    // Has to come before the drawing, which changes the window and the colours that
    // restore_text_info puts back at the end.
    console::get_text_info(&ti_save);
    draw_hidden_screen(p);
    hidden_rad_state_var state = pll_lock;
    // The callback runs only once a key arrives, so the cursor for the first state is placed by
    // hand.
    console::goto_xy(value_col, pll_row);
    run_form("Type a carriage return (CR) to edit this field", leave_keys, [&](int key) {
        state = hidden_rad_state_mach(state, key);
        process_hidden_rad_state(p, state);
        return 0;
    });
    restore_text_info(ti_save);
    return 0;
}
