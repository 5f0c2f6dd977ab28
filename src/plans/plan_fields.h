// The named fields of a channel plan: the channel columns (the same names
// serve as the keys of the JSON form), the systems columns, and the
// radio-wide settings. Readers and writers of every form work from these
// tables, so a name always means the same field.
#pragma once

#include <array>
#include <string>

#include "encoding/field_id.h"
#include "encoding/personality.h"

enum class plan_kind {
    channel_number,  // 1..50
    channel_type,    // C conventional, T trunked
    rx_frequency,    // MHz, the receive check
    tx_frequency,    // MHz, the transmit check
    tone,            // empty, a CTCSS tone in Hz, or a DPL code "D023"
    flag,            // 0 or 1
    number,          // a whole number in low..high
};

// Which kind of channel a column belongs to.
enum plan_applies : unsigned {
    to_conventional = 1,
    to_trunked = 2,
    to_both = 3,
};

struct channel_column {
    const char* name;
    plan_kind kind;
    unsigned applies;
    int low, high;                   // numbers
    float conv_type::*conv_value;    // frequencies and tones
    int conv_type::*conv_tone_type;  // tones: the method field
    int conv_type::*conv_int;        // flags and numbers of a conventional channel
    int ltr_type::*ltr_int;          // flags and numbers of a trunked channel
    field_id conv_field;             // the field it fills in a conventional channel
    field_id ltr_field;              // and in a trunked one (encoding/field_id.h)
};

inline constexpr int num_channel_columns = 21;
extern const channel_column channel_columns[num_channel_columns];
// Their names alone, in the same order (the CSV header, the JSON keys).
extern const std::array<const char*, num_channel_columns> channel_column_names;

// Index of the column of that name, or -1.
int channel_column_index(const std::string& name);

// The systems CSV, one row per repeater.
enum system_column : int { sys_col_system, sys_col_repeater, sys_col_tx, sys_col_rx };
inline constexpr int num_system_columns = 4;
extern const char* const system_column_names[num_system_columns];

// The radio-wide settings of the JSON form, in the units the forms take.
enum radio_key : int {
    radio_time_out,         // seconds, 0..60, multiples of 10
    radio_scan_dwell,       // seconds, 0..10, steps of 0.131 s
    radio_channel_monitor,  // 0 or 1
    radio_pll_lock,         // ms, steps of 8
    radio_ltr_scan,         // ms, steps of 131
    radio_ltr_handshake,    // ms, steps of 8
};
inline constexpr int num_radio_keys = 6;
extern const char* const radio_key_names[num_radio_keys];

// What a name the plan does not take means, when it is one of the settings
// the forms show but the data file has no place for; null otherwise.
const char* plan_uncarried_setting(const std::string& name);
