// A channel plan as read, before any value is checked: every cell's text
// and where it stands. The CSV, JSON and clone-layout readers all fill
// this one shape, so every plan goes through the same checks.
#pragma once

#include <string>
#include <vector>

#include "plans/plan_fields.h"

enum class cell_state {
    absent,   // not in the plan, and already told (a column missing from the header)
    missing,  // not in the plan: an error where the field applies
    given,    // in the plan, perhaps empty
};

struct plan_cell {
    cell_state state = cell_state::absent;
    std::string text;
    int line = 0, column = 0;
    // The name messages give the cell when it is not the field's own (the
    // clone layout's column names).
    std::string label;
    // How a tone cell is written: 0 as in a plan ("67.0", "D023"), 'C' a
    // CTCSS tone in Hz, 'D' a DPL code's digits without the D.
    char tone_form = 0;
    // A copy of another cell (the clone layout's simplex transmit frequency,
    // a code decoded as it is sent): its faults are told with the original.
    bool quiet = false;
    // JSON's true or false, the text as written: 1 or 0 where a flag or a
    // whole number belongs, and no value anywhere else.
    bool literal = false;

    bool given() const { return state == cell_state::given; }
};

// One channel: a CSV row or a JSON object.
struct plan_channel_row {
    int line = 0, column = 0;
    plan_cell cells[num_channel_columns];
};

// One repeater of a system, or the system alone (a JSON system object,
// which defines the system even with no repeaters listed).
struct plan_repeater_row {
    int line = 0, column = 0;
    bool system_only = false;
    bool system_inherited = false;  // the system cell is its system object's, told there
    plan_cell cells[num_system_columns];
};

struct plan_radio {
    bool given = false;
    int line = 0, column = 0;
    plan_cell cells[num_radio_keys];
};

struct plan_source {
    std::string file;          // the plan
    std::string systems_file;  // where the repeaters were read (the plan itself for JSON)
    std::vector<plan_channel_row> channels;
    std::vector<plan_repeater_row> repeaters;
    plan_radio radio;
    // An off-grid frequency takes the nearest one the radio makes, with a
    // warning, instead of being an error.
    bool nearest = false;
    // The CHIRP layout leaves out the rows this radio cannot take.
    bool skip_unfit = false;
};
