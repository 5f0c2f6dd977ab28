// Feeds arbitrary bytes to the units CSV reader, as
// `qor program FLEET.rad --units UNITS.csv` reads them, against a template
// with conventional and trunked channels. Whatever the bytes, a units file
// that is taken gives every unit an image the reader takes, which differs
// from the template only in the trunked channels' records and holds each
// unit's LTR IDs.
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fleet/radio_units.h"
#include "encoding/eeprom_image.h"
#include "encoding/eeprom_layout.h"
#include "encoding/personality.h"
#include "plans/plan_import.h"

namespace {

// Channels 2, 3 and 5 trunked, 1 and 4 conventional.
constexpr const char* template_plan =
    "channel,type,rx_mhz,tx_mhz,rx_tone,tx_tone,busy_lockout,ltr_id,priority_id,home_repeater,"
    "system,block_low_id,block_high_id,id_transpond,interconnect,area,scan_list,scan_group,"
    "time_out_timer,rf_power,call_light\n"
    "1,C,463.5375,468.5375,67.0,67.0,0,,,,,,,,,,1,0,0,0,0\n"
    "2,T,,,,,,12,45,7,1,100,200,1,0,1,1,5,1,1,1\n"
    "3,T,,,,,,249,45,7,2,100,200,1,0,1,1,5,1,1,1\n"
    "4,C,450.0000,450.0000,,,0,,,,,,,,,,0,0,0,0,0\n"
    "5,T,,,,,,7,0,1,1,0,0,0,0,0,1,0,0,1,0\n";
constexpr const char* template_systems =
    "system,repeater,tx_mhz,rx_mhz\n"
    "1,1,451.5000,456.5000\n"
    "1,7,451.5125,456.5125\n"
    "2,7,451.6000,456.6000\n";

unsigned char fleet[e2_size];

bool in_trunked_record(int address) {
    using namespace eeprom_layout;
    for (int ch : image_trunked_channels(fleet))
        if (address >= record_address(ch) && address < record_address(ch) + record_size)
            return true;
    return false;
}

void check_unit(const radio_unit& u) {
    unsigned char image[e2_size];
    unit_image(fleet, u, image);
    for (int a = 0; a < e2_size; ++a)
        if (image[a] != fleet[a] && !in_trunked_record(a)) std::abort();
    if (!image_problems(image).empty()) std::abort();
    personality p;
    image_decode(image, p);
    for (int ch : image_trunked_channels(fleet)) {
        const int override_id = u.channel_ltr_id[static_cast<std::size_t>(ch)];
        if (p.mode_array[ch] != 'T') std::abort();
        if (p.chan[ch].ltr.ltr_id != (override_id >= 0 ? override_id : u.ltr_id)) std::abort();
    }
    unsigned char again[e2_size];
    if (image_build(p, again) != image_build_result::built ||
        std::memcmp(again, image, e2_size) != 0)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plan_input in;
    in.file = "fleet.csv";
    in.format = plan_format::csv;
    in.text = template_plan;
    in.with_systems = true;
    in.systems_file = "fleet-systems.csv";
    in.systems_text = template_systems;
    personality p;
    plan_report report;
    plan_output out;
    if (!plan_import(in, report, p, &out) || image_trunked_channels(out.image).size() != 3)
        std::abort();
    std::memcpy(fleet, out.image, e2_size);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    units_table table = parse_units("units.csv", text);
    for (const units_message& m : table.errors)
        if (m.where.rfind("units.csv", 0) != 0 || m.text.empty()) std::abort();
    if (!table.errors.empty()) return 0;
    check_units_against(table, "units.csv", fleet, "fleet.rad");
    if (!table.errors.empty()) return 0;
    if (table.units.empty()) std::abort();  // taken, yet nobody to program
    for (const radio_unit& u : table.units) check_unit(u);
    return 0;
}
