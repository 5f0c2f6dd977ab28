// What each field of the personality is, told once: an id for every field
// the forms edit, the image carries, the comparison names and the plans
// and the report show, and the one name the technician knows it by. The
// image layout's rows carry the ids (eeprom_layout.h); the forms, the
// plan columns, the comparison and the report look fields up by them.
#pragma once

enum class field_id {
    none,  // no field of the personality (a plan's channel number or type)
    // Radio-wide settings.
    radio_time_out_time,
    radio_scan_dwell_time,
    radio_en_chan_mon,
    radio_pll_lock_time,
    radio_ltr_scan_time,
    radio_ltr_handshake,
    radio_ltr_inv,
    // A conventional channel.
    conv_rx_freq,
    conv_tx_freq,
    conv_sel_call_dec,
    conv_ch_dec,
    conv_sel_call_enc,
    conv_ch_enc,
    conv_busy_lockout,
    conv_scan_list_enb,
    conv_scan_group_num,
    conv_ext_opt_a,
    conv_tot_status,
    conv_rf_pwr,
    conv_call_light,
    // A trunked channel.
    trunk_ltr_id,
    trunk_pri_rx_id,
    trunk_home_chan,
    trunk_sys_num,
    trunk_id_transp_enb,
    trunk_blk_dec_low_id,
    trunk_blk_dec_hi_id,
    trunk_interconnect,
    trunk_call_led,
    trunk_scanner,
    trunk_scan_group,
    trunk_time_out_timer,
    trunk_ext_option,
    trunk_rf_pwr,
    trunk_area,
};

// The field's name: the report's for the radio-wide settings ("Time out
// timer"), the form's label without its legend for a channel's fields
// ("RF power", "Block decode, high ID"); "" for none.
const char* field_name(field_id id);
