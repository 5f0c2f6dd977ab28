/*
 * Draws, fills and edits the form of one LTR channel from a single table, fields, with one row per
 * field. Drawing, showing values and editing all read that table, so a field's label, position,
 * limits and storage are changed in one place. The caller draws the empty form, shows the values,
 * and then passes each key's state from ltr_state_mach to process_ltr_state, which edits the
 * channel record it is given.
 */
#include "editors/ltr_channel_form.h"

#include <algorithm>

#include "encoding/eeprom_layout.h"
#include "encoding/field_id.h"
#include "platform/console.h"
#include "ui/field_entry.h"
#include "ui/form_state.h"
#include "ui/keys.h"
#include "ui/screen_text.h"
#include "ui/text_functions.h"

namespace {

// Also sets the size of the table: 30 states make 15 rows. Adding a field means two more states in
// ltr_state_var and a row at the matching place.
constexpr int num_states = 30;

// One per field, in the order of the states: where it stands, and how its
// modify state types it.
struct ltr_field {
    field_id id;  // the field it edits (encoding/field_id.h)
    // The member of ltr_type that holds the value; being a pointer to member, it lets one loop and
    // one entry call serve all the rows.
    int ltr_type::*value;
    const char* label;
    int label_col, label_row;
    int value_col, value_row;
    const char* prompt;
    // Digits typed and the lowest and highest value accepted. The system number alone starts at 1;
    // no lower limit is negative, which keeps -1 free to mean no entry.
    int width, lim_low, lim_hi;
};

// clang-format off
constexpr ltr_field fields[num_states / 2] = {
    {field_id::trunk_ltr_id, &ltr_type::ltr_id, "LTR ID code", 41, 4, 53, 4,
     "Enter the ID to encode for this channel", 3, 0, ltr_id_max},
    {field_id::trunk_pri_rx_id, &ltr_type::pri_rx_id, "Priority RX ID", 3, 6, 27, 6,
     "Enter the optional ID to decode (other than the code above.)", 3, 0, ltr_id_max},
    {field_id::trunk_home_chan, &ltr_type::home_chan, "Home repeater number", 3, 7, 27, 7,
     "Enter the radio's home repeater number for this channel", 2, 0, home_repeater_max},
    {field_id::trunk_sys_num, &ltr_type::sys_num, "System number", 3, 8, 27, 8,
     "Enter the system number to use for the frequencies of these repeaters", 2, 1, num_systems},
    {field_id::trunk_id_transp_enb, &ltr_type::id_transp_enb, "ID transpond enable", 3, 9, 27, 9,
     "0=disable, 1=Use received id as tx id for transmissions after block decode.", 1, 0, 1},
    {field_id::trunk_blk_dec_low_id, &ltr_type::blk_dec_low_id, "Block decode, low ID", 3, 11, 27, 11,
     "This is the lowest ID of the block decoder", 3, 0, ltr_id_max},
    {field_id::trunk_interconnect, &ltr_type::interconnect, "Interconnect", 3, 13, 27, 13,
     "Enter 0 if this is a normal channel, 1 if it uses an interconnect", 1, 0, 1},
    {field_id::trunk_call_led, &ltr_type::call_led, "Call LED", 3, 14, 27, 14,
     "Enter 0 to disable, 1 to enable", 1, 0, 1},
    {field_id::trunk_scanner, &ltr_type::scanner, "Scanner IN/OUT", 3, 15, 27, 15,
     "0=Not included in list, 1=Include in list", 1, 0, 1},
    {field_id::trunk_scan_group, &ltr_type::scan_group, "Scan Group", 3, 16, 27, 16,
     "Enter group number, 0 - 7", 1, 0, scan_group_max},
    {field_id::trunk_blk_dec_hi_id, &ltr_type::blk_dec_hi_id, "High ID", 35, 11, 43, 11,
     "This is the highest ID of the block decoder.", 3, 0, ltr_id_max},
    {field_id::trunk_time_out_timer, &ltr_type::time_out_timer, "Time out timer ON/OFF", 41, 13, 65, 13,
     "0=Disable, 1=Enable", 1, 0, 1},
    {field_id::trunk_ext_option, &ltr_type::ext_option, "External Options ON/OFF", 41, 14, 65, 14,
     "Voice scrambler, 0=Disable, 1=Enable", 1, 0, 1},
    {field_id::trunk_rf_pwr, &ltr_type::rf_pwr, "RF Power, 0=Low, 1=High", 41, 15, 65, 15,
     "0 = Low power, 1 = High power", 1, 0, 1},
    {field_id::trunk_area, &ltr_type::area, "Area Bit", 41, 16, 65, 16,
     "Enter 0 for area bit = 0, 1 for area bit = 1", 1, 0, 1},
};
// clang-format on

// Each row's id names the member the image layout keeps the field in.
static_assert(std::ranges::all_of(fields, [](const ltr_field& f) {
    return eeprom_layout::layout_member_is(f.id, f.value);
}));

constexpr screen_text titles[] = {
    {20, 2, "EDITING THE INDIVIDUAL CHANNEL DATA"},
    {3, 4, "CHANNEL:"},
    {24, 4, "LTR Channel", red},
};

// "CHANNEL:" fills columns 3 to 10 of this row, so the number starts after one blank.
constexpr int chan_num_col = 12, chan_num_row = 4;

}  // namespace

int draw_ltr_chnl_screen(screen_buffer& scr_ptr) {
    draw_form_screen(scr_ptr, titles, [] {
        // Only labels are written here; the values come from show_ltr_chnl_values, so the saved
        // screen copy holds no channel's data.
        for (const auto& f : fields) write_in(f.label_col, f.label_row, blue, light_grey, f.label);
    });
    return 0;
}

// Needs a freshly drawn form: "%d" pads nothing, so a shorter number written over a longer one
// would leave old digits behind.
void show_ltr_chnl_values(int chan_to_edit, const ltr_or_conv* chan_image) {
    console::goto_xy(chan_num_col, chan_num_row);
    console::print("%d", chan_to_edit);
    for (const auto& f : fields) {
        console::goto_xy(f.value_col, f.value_row);
        console::print("%d", chan_image->ltr.*f.value);
    }
    console::goto_xy(fields[0].value_col, fields[0].value_row);
}

ltr_state_var ltr_state_mach(ltr_state_var state, int key) {
    return static_cast<ltr_state_var>(form_next_state(state, key, num_states, key_up, key_down));
}

int process_ltr_state(ltr_state_var ltr_state, ltr_or_conv* chan_image) {
    // Checked before the table is indexed, since a state outside the enumeration would read beyond
    // the rows.
    if (ltr_state < 0 || ltr_state >= num_states) return -1;
    // Both states of a field lead to the same row: 20 and 21 give row 10, the high ID of the block
    // decoder.
    const ltr_field& f = fields[ltr_state / 2];
    // Done for the modify states too, because the entry routine is given no position and types at
    // the cursor.
    console::goto_xy(f.value_col, f.value_row);
    if (ltr_state % 2 == 0) return -1;
    help(f.prompt);
    // A reference into the channel record, so the assignment below changes the record itself; an
    // entry that returns -1 leaves it alone.
    int& value = chan_image->ltr.*f.value;
    const int v = update_int_field(f.width, value, white, black, f.lim_low, f.lim_hi);
    if (v != -1) value = v;
    return -1;
}
