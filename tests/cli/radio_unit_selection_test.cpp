// Which units --only picks, and how a unit's LTR IDs are told in a plan.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/radio_fixture.h"
#include "fleet/radio_units.h"
#include "encoding/eeprom_image.h"
#include "encoding/personality.h"

namespace {

const char* const units_text =
    "unit,ltr_id,ch3_ltr_id\n"
    "A1,101,\n"
    "A2,102,33\n"
    "\"van, 2\",103,\n"
    "A3,104,\n";

// The units a selection names, by name, and its errors as one would read them.
struct picked {
    std::vector<std::string> names;
    std::vector<std::string> errors;
};

picked pick(const std::vector<std::string>& only) {
    const units_table table = parse_units("u.csv", units_text);
    EXPECT_TRUE(table.errors.empty());
    std::vector<units_message> errors;
    picked p;
    for (std::size_t u : select_units(table, "u.csv", only, errors))
        p.names.push_back(table.units[u].name);
    for (const units_message& m : errors) p.errors.push_back(m.where + ": " + m.text);
    return p;
}

// Names are taken in the order given, split at commas unless the whole
// value is a unit's name; every name that is not one is told.
TEST(RadioUnitSelection, OnlyPicksNamedUnitsInTheirOrder) {
    struct only_case {
        std::vector<std::string> only;
        std::vector<std::string> names;
        std::vector<std::string> errors;
    };
    const only_case cases[] = {
        {{"A2"}, {"A2"}, {}},
        {{"A3,A1"}, {"A3", "A1"}, {}},
        {{"A3", "A1,A2"}, {"A3", "A1", "A2"}, {}},
        {{"van, 2"}, {"van, 2"}, {}},
        {{"van, 2,A1"}, {"A1"}, {"--only: unit \"van\" is not in u.csv",
                                 "--only: unit \" 2\" is not in u.csv"}},
        {{"A9"}, {}, {"--only: unit \"A9\" is not in u.csv"}},
        {{"a1"}, {}, {"--only: unit \"a1\" is not in u.csv"}},
        {{"A1,A1"}, {"A1"}, {"--only: unit \"A1\" is named twice"}},
        {{"A1", "A1"}, {"A1"}, {"--only: unit \"A1\" is named twice"}},
        {{"A1,"}, {"A1"}, {"--only: an empty unit name (names are separated by commas)"}},
        {{""}, {}, {"--only: an empty unit name (names are separated by commas)"}},
    };
    for (const only_case& c : cases) {
        const picked p = pick(c.only);
        EXPECT_EQ(p.names, c.names) << c.only[0];
        EXPECT_EQ(p.errors, c.errors) << c.only[0];
    }
}

// The IDs a plan shows are read back from the image the radio gets, each
// with the trunked channels that carry it.
TEST(RadioUnitSelection, LtrIdsAreToldWithTheirChannels) {
    fleet_template tmpl;
    EXPECT_EQ(image_ltr_ids(tmpl.image), "7 (channels 2, 3, 5)");
    const units_table table = parse_units("u.csv", units_text);
    ASSERT_TRUE(table.errors.empty());
    unsigned char image[e2_size];
    unit_image(tmpl.image, table.units[1], image);
    EXPECT_EQ(image_ltr_ids(image), "102 (channels 2, 5), 33 (channel 3)");

    const conventional_only_image conventional_only;
    EXPECT_EQ(image_ltr_ids(conventional_only.image), "");
}

}  // namespace
