#include "encoding/field_id.h"

#include <cstddef>
#include <iterator>

namespace {

// One name for each id, in the enumeration's order.
constexpr const char* names[] = {
    "",                         // none
    "Time out timer",           // radio_time_out_time
    "Scanner dwell time",       // radio_scan_dwell_time
    "Channel monitoring",       // radio_en_chan_mon
    "PLL lock time",            // radio_pll_lock_time
    "LTR scan time",            // radio_ltr_scan_time
    "LTR handshake window",     // radio_ltr_handshake
    "LTR data",                 // radio_ltr_inv
    "Receive Frequency",        // conv_rx_freq
    "Transmit Frequency",       // conv_tx_freq
    "Sub audible decoding",     // conv_sel_call_dec
    "Decoder code or freq.",    // conv_ch_dec
    "Sub audible encoding",     // conv_sel_call_enc
    "Encoder code or freq.",    // conv_ch_enc
    "Busy channel lock-out",    // conv_busy_lockout
    "Include in scan list?",    // conv_scan_list_enb
    "Scan group number",        // conv_scan_group_num
    "External option 'A'",      // conv_ext_opt_a
    "Time out timer ON/OFF",    // conv_tot_status
    "RF power",                 // conv_rf_pwr
    "Call light",               // conv_call_light
    "LTR ID code",              // trunk_ltr_id
    "Priority RX ID",           // trunk_pri_rx_id
    "Home repeater number",     // trunk_home_chan
    "System number",            // trunk_sys_num
    "ID transpond enable",      // trunk_id_transp_enb
    "Block decode, low ID",     // trunk_blk_dec_low_id
    "Block decode, high ID",    // trunk_blk_dec_hi_id
    "Interconnect",             // trunk_interconnect
    "Call LED",                 // trunk_call_led
    "Scanner IN/OUT",           // trunk_scanner
    "Scan Group",               // trunk_scan_group
    "Time out timer ON/OFF",    // trunk_time_out_timer
    "External Options ON/OFF",  // trunk_ext_option
    "RF Power",                 // trunk_rf_pwr
    "Area Bit",                 // trunk_area
};
static_assert(std::size(names) == static_cast<std::size_t>(field_id::trunk_area) + 1,
              "a name for every field");

}  // namespace

const char* field_name(field_id id) {
    return names[static_cast<std::size_t>(id)];
}
