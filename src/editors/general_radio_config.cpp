/*
 * Draws the general radio form and runs it key by key: gen_rad_state_mach turns each key into the
 * next state, and process_gen_rad_state then either puts the cursor on a field or lets its value
 * be typed. Accepted values go straight into the caller's personality; there is no editing copy.
 * draw_radio_config_screen has to run first, because gen_rad_config paints neither labels nor
 * values and goes on in the window and colours it finds.
 */
#include "editors/general_radio_config.h"

#include <cstdio>

#include "editors/editor_command.h"
#include "encoding/personality.h"
#include "encoding/timers.h"
#include "platform/console.h"
#include "ui/field_entry.h"
#include "ui/form_state.h"
#include "ui/keys.h"
#include "ui/screen_text.h"
#include "ui/text_functions.h"

namespace {

constexpr screen_text labels[] = {
    {20, 2, "EDITING THE GENERAL RADIO CONFIGURATION"},
    {3, 6, "T.O.T Length:"},
    {33, 6, "Sec."},
    {3, 7, "Scanner Dwell Time:"},
    {35, 7, "Sec."},
    {3, 8, "Enable Channel Monitoring:"},
};

// Every value starts in this column; the rows are the fields' rows.
constexpr int value_col = 30;
constexpr int tot_row = 6, dwell_row = 7, mon_row = 8;
// Indexed by state / 2, so the order has to follow gen_rad_state_var: scan_dwell is 2, which gives
// entry 1, row 7.
constexpr int field_rows[] = {tot_row, dwell_row, mon_row};

constexpr int num_states = 6;

// A value the radio moved is written over the typed one in the form's
// colours, and the cursor stays on the field.
void show_moved(const char* text) {
    const int x = console::where_x(), y = console::where_y();
    write_in(x, y, blue, light_grey, text);
    console::goto_xy(x, y);
}

void edit_time_out(personality& p) {
    help("Enter number between 0 and 60 followed by a CR");
    int v = update_int_field(2, p.time_out_time, white, black, 0, time_out_max_s);
    // -1 lies below the lower limit of 0, so it cannot be mistaken for a typed value; the
    // personality keeps its old time-out.
    if (v == -1) return;
    p.time_out_time = v;
    if (time_out_timer_quan(&p.time_out_time) != 0) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", p.time_out_time);
        show_moved(text);
    }
}

void edit_scan_dwell(personality& p) {
    help("Enter number between 0 and 10 followed by a CR");
    float dwell = 0.0f;
    int r = update_float_field(&dwell, p.scan_dwell_time, white, black, 4, "%4.1f", 0.0f,
                               static_cast<float>(dwell_max_s));
    if (r == -1) return;
    // The step is applied to the local value first, so the personality receives only the adjusted
    // dwell time.
    int moved = scan_dwell_quan(&dwell);
    p.scan_dwell_time = dwell;
    if (moved != 0) {
        char text[16];
        // Left-justified in four places, as on the first drawing: 5.0 gets a trailing blank and
        // covers the same columns as 10.0.
        std::snprintf(text, sizeof text, "%-4.1f", static_cast<double>(p.scan_dwell_time));
        show_moved(text);
    }
}

void edit_chan_mon(personality& p) {
    help("Enter 0 to disable or 1 to enable followed by a CR");
    int v = update_int_field(1, p.en_chan_mon, white, black, 0, 1);
    if (v != -1) p.en_chan_mon = v;
}

void process_gen_rad_state(personality& p, gen_rad_state_var state) {
    switch (state) {
        case tot:
        case scan_dwell:
        case chan_mon:
            console::goto_xy(value_col, field_rows[state / 2]);
            break;
        // The modify cases set no position: the entry routines are given none and work where the
        // cursor already stands.
        case tot_mod:
            edit_time_out(p);
            break;
        case scan_dwell_mod:
            edit_scan_dwell(p);
            break;
        case chan_mon_mod:
            edit_chan_mon(p);
            break;
    }
}

}  // namespace

int draw_radio_config_screen(const personality& p, screen_buffer& scr_ptr) {
    paint_whole_screen(blue);
    box(1, 1, 80, 18, light_grey, blue);
    draw_screen_texts(labels);
    console::goto_xy(value_col, tot_row);
    console::print("%d", p.time_out_time);
    console::goto_xy(value_col, dwell_row);
    console::print("%-4.1f", static_cast<double>(p.scan_dwell_time));
    console::goto_xy(value_col, mon_row);
    console::print("%d", p.en_chan_mon);
    console::window(1, 1, screen_cols, screen_rows);
    save_whole_screen(scr_ptr);
    return 0;
}

gen_rad_state_var gen_rad_state_mach(gen_rad_state_var state, int key) {
    return static_cast<gen_rad_state_var>(
        form_next_state(state, key, num_states, key_up, key_down));
}

int gen_rad_config(personality& p) {
    console::goto_xy(value_col, tot_row);
    gen_rad_state_var state = tot;
    run_form("Type a Carriage Return (CR) to edit this field, ESC to return to main menu",
             leave_keys, [&](int key) {
                 // Captured by reference, so the state reached by one key is the starting point
                 // for the next.
                 state = gen_rad_state_mach(state, key);
                 process_gen_rad_state(p, state);
                 return 0;
             });
    return 0;
}
