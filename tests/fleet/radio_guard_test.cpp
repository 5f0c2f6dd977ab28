/*
 * Checks two decisions taken from the bytes a radio holds: whether it is the kind of radio the
 * fleet template is for, and whether it carries the IDs of a different unit than the one meant.
 * Both tests start from the template's image and change a few bytes of it. An empty string means
 * there is no objection; otherwise the text names the differences or the unit. For the second
 * decision the units table is turned into one image per unit, and the IDs read back from those
 * images are what a held image is compared with.
 */
#include "fleet/radio_guard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cli/radio_fixture.h"
#include "encoding/eeprom_layout.h"
#include "fleet/radio_units.h"

namespace {

using eeprom_layout::record_address;

// A radio's own image: the fleet template, changed as each case says.
std::vector<unsigned char> held_image(const std::function<void(unsigned char*)>& change) {
    // The template is copied, so a case changes its own image and the next one starts clean. The
    // change gets a bare pointer and must stay within e2_size bytes.
    const fleet_template fleet;
    std::vector<unsigned char> image(fleet.image, fleet.image + e2_size);
    change(image.data());
    return image;
}

// Whatever the radio holds of its own settings, channels and repeaters, it
// may be written; another reference, another fixed header byte or more
// than 50 channels is not a radio this file is for, and each difference is
// named.
TEST(RadioGuard, NamesWhatMakesTheRadioAnotherOne) {
    // An empty refusal means the radio is accepted; otherwise the whole text must match.
    struct guard_case {
        const char* what;
        std::function<void(unsigned char*)> change;
        std::string refusal;
    };
    // The count is tried on both sides of its limit, 50 and 51. The erased image breaks all three
    // rules at once, and its refusal must join the three findings into one text; its 255 channels
    // are the 0xFF in the count byte.
    const std::vector<guard_case> cases = {
        {"the template itself", [](unsigned char*) {}, ""},
        {"its own settings and IDs",
         [](unsigned char* i) {
             i[2] = 0x07;                      // time-out timer
             i[19] = 0x09;                     // handshake
             i[record_address(2) + 1] = 0x33;  // an LTR ID
         },
         ""},
        {"50 channels", [](unsigned char* i) { i[4] = 50; }, ""},
        {"another reference",
         [](unsigned char* i) {
             // Two reference bytes change, but the message quotes the group of four on both sides.
             i[12] = 0x09;
             i[14] = 0x0B;
         },
         "the radio's reference bytes are 09 01 0B 01, this radio's are 08 01 0A 01: not a "
         "radio this file is for"},
        {"one fixed byte", [](unsigned char* i) { i[3] = 0xB2; },
         "the radio's fixed header byte at 0x0003 is B2, this radio's is B1: not a radio this "
         "file is for"},
        {"two fixed bytes",
         [](unsigned char* i) {
             // Indexes here are decimal and the message gives hex addresses, so 28 is 0x001C.
             // Several fixed bytes share one message, with addresses and values in the same order.
             i[0] = 0xC6;
             i[28] = 0x09;
         },
         "the radio's fixed header bytes at 0x0000, 0x001C are C6 09, this radio's are C5 08: "
         "not a radio this file is for"},
        {"51 channels", [](unsigned char* i) { i[4] = 51; },
         "the radio counts 51 channels, this radio at most 50: not a radio this file is for"},
        {"an erased radio", [](unsigned char* i) { std::memset(i, 0xFF, e2_size); },
         "the radio's reference bytes are FF FF FF FF, this radio's are 08 01 0A 01; the "
         "radio's fixed header bytes at 0x0000, 0x0001, 0x0003, 0x0006, 0x0008, 0x0010, "
         "0x0011, 0x0012, 0x0014, 0x0017, 0x0018, 0x0019, 0x001A, 0x001C are FF FF FF FF FF FF "
         "FF FF FF FF FF FF FF FF, this radio's are C5 01 B1 01 01 12 00 56 00 0A 00 00 00 08; "
         "the radio counts 255 channels, this radio at most 50: not a radio this file is for"},
    };
    for (const guard_case& c : cases) {
        const std::vector<unsigned char> image = held_image(c.change);
        EXPECT_EQ(radio_image_refusal(image.data()), c.refusal) << c.what;
        // The list of differences and the refusal text must agree on whether a radio is accepted,
        // whichever of them a caller asks.
        EXPECT_EQ(radio_image_differences(image.data()).empty(), c.refusal.empty()) << c.what;
    }
}

// A radio that carries exactly another unit's IDs is named; one that
// carries its own unit's, the template's, or IDs no unit has is not.
TEST(RadioGuard, NamesTheUnitWhoseIDsTheRadioHolds) {
    const fleet_template fleet;
    // CAB-4 and CAB-4b share ID 104 on purpose, for the case where two units match the same radio.
    const units_table units = parse_units("units.csv",
                                          "unit,ltr_id,ch3_ltr_id\n"
                                          "CAB-4,104,\n"
                                          "CAB-7,107,\n"
                                          "CAB-9,109,33\n"
                                          "CAB-4b,104,\n");
    // The cases index the images by row, so a table that did not parse must end the test here.
    ASSERT_TRUE(units.errors.empty());
    std::vector<unit_ids> ids;
    std::vector<std::vector<unsigned char>> images;
    for (const radio_unit& u : units.units) {
        // The IDs are read back from the finished image and not taken from the table row, so those
        // that come from the template are included.
        images.emplace_back(e2_size);
        unit_image(fleet.image, u, images.back().data());
        ids.push_back({u.name, image_ltr_ids(images.back().data())});
    }
    std::vector<unsigned char> other_ids(fleet.image, fleet.image + e2_size);
    // No row of the table has 200, so this image matches neither the template nor a unit.
    other_ids[record_address(2) + 1] = 200;
    conventional_only_image conventional;
    struct unit_case {
        const char* what;
        // Borrowed: the images, the template and the conventional image must all outlive the
        // cases.
        const unsigned char* held;
        std::string meant;
        std::string named;
    };
    const std::vector<unit_case> cases = {
        {"another unit's", images[0].data(), "CAB-7", "CAB-4"},
        {"another unit's, with a channel of its own", images[2].data(), "CAB-7", "CAB-9"},
        {"its own", images[1].data(), "CAB-7", ""},
        {"its own, which another unit shares", images[0].data(), "CAB-4b", ""},
        {"the template's", fleet.image, "CAB-7", ""},
        {"IDs of no unit", other_ids.data(), "CAB-7", ""},
        {"no trunked channel", conventional.image, "CAB-7", ""},
    };
    // The meant unit's own match comes first: a radio with ID 104 meant as CAB-4b gives no name,
    // though CAB-4 matches it as well.
    for (const unit_case& c : cases) EXPECT_EQ(unit_held(c.held, ids, c.meant), c.named) << c.what;
    EXPECT_EQ(wrong_unit_message("/dev/ttyUSB2", "CAB-4", "CAB-7", "the units file"),
              "the radio on /dev/ttyUSB2 holds CAB-4's IDs; the units file gives it CAB-7");
}

}  // namespace
