/*
 * Defines the tables that tie the plan's field names to the personality's members, with lookups
 * over them. A row of channel_columns holds a name, its kind, the channel types it applies to,
 * limits and member pointers, null where the row has no such member; readers and writers go
 * through these rows instead of naming members themselves. The position of a name is also its cell
 * index, so the order of the tables matters. Column names must stay lower case, because a CSV
 * header is lowered before it is compared.
 */
#include "plans/plan_fields.h"

#include <cstring>

// The forms' limits (encoding/personality.h): IDs, home repeater, system
// and scan groups (the image keeps three bits of either kind's group; the
// trunked form stops where the conventional one does).
// clang-format off
const channel_column channel_columns[num_channel_columns] = {
    {"channel", plan_kind::channel_number, to_both, 1, num_channels, nullptr, nullptr, nullptr, nullptr, field_id::none, field_id::none},
    {"type", plan_kind::channel_type, to_both, 0, 0, nullptr, nullptr, nullptr, nullptr, field_id::none, field_id::none},
    {"rx_mhz", plan_kind::rx_frequency, to_conventional, 0, 0, &conv_type::rx_freq, nullptr, nullptr, nullptr, field_id::conv_rx_freq, field_id::none},
    {"tx_mhz", plan_kind::tx_frequency, to_conventional, 0, 0, &conv_type::tx_freq, nullptr, nullptr, nullptr, field_id::conv_tx_freq, field_id::none},
    {"rx_tone", plan_kind::tone, to_conventional, 0, 0, &conv_type::ch_dec, &conv_type::sel_call_dec, nullptr, nullptr, field_id::conv_ch_dec, field_id::none},
    {"tx_tone", plan_kind::tone, to_conventional, 0, 0, &conv_type::ch_enc, &conv_type::sel_call_enc, nullptr, nullptr, field_id::conv_ch_enc, field_id::none},
    {"busy_lockout", plan_kind::flag, to_conventional, 0, 1, nullptr, nullptr, &conv_type::busy_lockout, nullptr, field_id::conv_busy_lockout, field_id::none},
    {"ltr_id", plan_kind::number, to_trunked, 0, ltr_id_max, nullptr, nullptr, nullptr, &ltr_type::ltr_id, field_id::none, field_id::trunk_ltr_id},
    {"priority_id", plan_kind::number, to_trunked, 0, ltr_id_max, nullptr, nullptr, nullptr, &ltr_type::pri_rx_id, field_id::none, field_id::trunk_pri_rx_id},
    {"home_repeater", plan_kind::number, to_trunked, 0, home_repeater_max, nullptr, nullptr, nullptr, &ltr_type::home_chan, field_id::none, field_id::trunk_home_chan},
    {"system", plan_kind::number, to_trunked, 1, num_systems, nullptr, nullptr, nullptr, &ltr_type::sys_num, field_id::none, field_id::trunk_sys_num},
    {"block_low_id", plan_kind::number, to_trunked, 0, ltr_id_max, nullptr, nullptr, nullptr, &ltr_type::blk_dec_low_id, field_id::none, field_id::trunk_blk_dec_low_id},
    {"block_high_id", plan_kind::number, to_trunked, 0, ltr_id_max, nullptr, nullptr, nullptr, &ltr_type::blk_dec_hi_id, field_id::none, field_id::trunk_blk_dec_hi_id},
    {"id_transpond", plan_kind::flag, to_trunked, 0, 1, nullptr, nullptr, nullptr, &ltr_type::id_transp_enb, field_id::none, field_id::trunk_id_transp_enb},
    {"interconnect", plan_kind::flag, to_trunked, 0, 1, nullptr, nullptr, nullptr, &ltr_type::interconnect, field_id::none, field_id::trunk_interconnect},
    {"area", plan_kind::flag, to_trunked, 0, 1, nullptr, nullptr, nullptr, &ltr_type::area, field_id::none, field_id::trunk_area},
    {"scan_list", plan_kind::flag, to_both, 0, 1, nullptr, nullptr, &conv_type::scan_list_enb, &ltr_type::scanner, field_id::conv_scan_list_enb, field_id::trunk_scanner},
    {"scan_group", plan_kind::number, to_both, 0, scan_group_max, nullptr, nullptr, &conv_type::scan_group_num, &ltr_type::scan_group, field_id::conv_scan_group_num, field_id::trunk_scan_group},
    {"time_out_timer", plan_kind::flag, to_both, 0, 1, nullptr, nullptr, &conv_type::tot_status, &ltr_type::time_out_timer, field_id::conv_tot_status, field_id::trunk_time_out_timer},
    {"rf_power", plan_kind::flag, to_both, 0, 1, nullptr, nullptr, &conv_type::rf_pwr, &ltr_type::rf_pwr, field_id::conv_rf_pwr, field_id::trunk_rf_pwr},
    {"call_light", plan_kind::flag, to_both, 0, 1, nullptr, nullptr, &conv_type::call_light, &ltr_type::call_led, field_id::conv_call_light, field_id::trunk_call_led},
};
// clang-format on

const std::array<const char*, num_channel_columns> channel_column_names = [] {
    // Copies the names out of channel_columns, so the two cannot fall out of step. A plain array
    // of names lets the same matching code serve both the channel columns and the system columns.
    // Only pointers are copied; the string literals last as long as the program.
    std::array<const char*, num_channel_columns> names{};
    for (int i = 0; i < num_channel_columns; ++i) names[i] = channel_columns[i].name;
    return names;
}();

// Searches in table order with an exact compare, so case counts: "rx_mhz" gives 2, "RX_MHZ" gives
// -1.
int channel_column_index(const std::string& name) {
    for (int i = 0; i < num_channel_columns; ++i)
        if (name == channel_columns[i].name) return i;
    return -1;
}

// The order follows enum system_column, whose values index a row's cells. "system" must stay
// first: the JSON reader passes this array from its second name on as the keys of a repeater,
// since the system number stands on the enclosing object there. Transmit comes before receive, the
// other way round from the channel columns.
const char* const system_column_names[num_system_columns] = {"system", "repeater", "tx_mhz",
                                                             "rx_mhz"};

// The order follows enum radio_key: plan_json_text casts a position in this array to a radio_key
// to fetch the value, so a name moved without its enum value would be written with another
// setting's value.
const char* const radio_key_names[num_radio_keys] = {
    "time_out_s",  "scan_dwell_s", "channel_monitor",
    "pll_lock_ms", "ltr_scan_ms",  "ltr_handshake_ms",
};

namespace {

struct uncarried {
    const char* name;
    const char* meaning;
};

// Several spellings may share one meaning, which is worded to end the error message.
constexpr uncarried uncarried_settings[] = {
    {"ext_opt_a", "external option A"},
    {"external_option_a", "external option A"},
    {"ext_option", "the external option (voice scrambler)"},
    {"external_option", "the external option (voice scrambler)"},
    {"ltr_inv", "LTR signal inversion"},
    {"ltr_invert", "LTR signal inversion"},
};

}  // namespace

const char* plan_uncarried_setting(const std::string& name) {
    for (const uncarried& u : uncarried_settings)
        if (name == u.name) return u.meaning;
    // Null means merely unknown: a CSV column is then ignored with a note, while a name found
    // above is an error in either form.
    return nullptr;
}
