#include "encoding/field_id.h"

namespace {

struct field_naming {
    field_id id;
    const char* name;
};

constexpr field_naming names[] = {
    {field_id::radio_time_out_time, "Time out timer"},
    {field_id::radio_scan_dwell_time, "Scanner dwell time"},
    {field_id::radio_en_chan_mon, "Channel monitoring"},
    {field_id::radio_pll_lock_time, "PLL lock time"},
    {field_id::radio_ltr_scan_time, "LTR scan time"},
    {field_id::radio_ltr_handshake, "LTR handshake window"},
    {field_id::radio_ltr_inv, "LTR data"},
    {field_id::conv_rx_freq, "Receive Frequency"},
    {field_id::conv_tx_freq, "Transmit Frequency"},
    {field_id::conv_sel_call_dec, "Sub audible decoding"},
    {field_id::conv_ch_dec, "Decoder code or freq."},
    {field_id::conv_sel_call_enc, "Sub audible encoding"},
    {field_id::conv_ch_enc, "Encoder code or freq."},
    {field_id::conv_busy_lockout, "Busy channel lock-out"},
    {field_id::conv_scan_list_enb, "Include in scan list?"},
    {field_id::conv_scan_group_num, "Scan group number"},
    {field_id::conv_ext_opt_a, "External option 'A'"},
    {field_id::conv_tot_status, "Time out timer ON/OFF"},
    {field_id::conv_rf_pwr, "RF power"},
    {field_id::conv_call_light, "Call light"},
    {field_id::trunk_ltr_id, "LTR ID code"},
    {field_id::trunk_pri_rx_id, "Priority RX ID"},
    {field_id::trunk_home_chan, "Home repeater number"},
    {field_id::trunk_sys_num, "System number"},
    {field_id::trunk_id_transp_enb, "ID transpond enable"},
    {field_id::trunk_blk_dec_low_id, "Block decode, low ID"},
    {field_id::trunk_blk_dec_hi_id, "Block decode, high ID"},
    {field_id::trunk_interconnect, "Interconnect"},
    {field_id::trunk_call_led, "Call LED"},
    {field_id::trunk_scanner, "Scanner IN/OUT"},
    {field_id::trunk_scan_group, "Scan Group"},
    {field_id::trunk_time_out_timer, "Time out timer ON/OFF"},
    {field_id::trunk_ext_option, "External Options ON/OFF"},
    {field_id::trunk_rf_pwr, "RF Power"},
    {field_id::trunk_area, "Area Bit"},
};

}  // namespace

const char* field_name(field_id id) {
    for (const field_naming& n : names)
        if (n.id == id) return n.name;
    return "";
}
