/*
 * Follows a units file from CSV text to a radio's image. parse_units turns the text into a table
 * of units and errors, and check_units_against then adds to those same errors what the template's
 * image rules out. Only a table still without errors goes on to unit_image, which makes one unit's
 * image from the template. Most tests compare the complete error text, so wording, place and order
 * are all fixed here.
 */
#include "fleet/radio_units.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cli/radio_fixture.h"
#include "encoding/eeprom_image.h"
#include "encoding/eeprom_layout.h"
#include "encoding/personality.h"

namespace {

using eeprom_layout::record_address;

// Keeps the order of t.errors, so a comparison with a list also fixes the order in which mistakes
// are told. The place and the text are joined by a colon and a blank: "u.csv:2:2" and its text
// give "u.csv:2:2: ltr_id ...".
std::vector<std::string> error_lines(const units_table& t) {
    std::vector<std::string> lines;
    for (const units_message& m : t.errors) lines.push_back(m.where + ": " + m.text);
    return lines;
}

TEST(RadioUnits, ReadsUnitsOverridesQuotesAndLineEndings) {
    const std::string text =
        "\xEF\xBB\xBF"
        "Unit,LTR_ID,ch3_ltr_id\r\n"
        "101,1,\r\n"
        "\r\n"
        "\"van, 2\",249,12\r\n"
        " 103 , 0 ,\r\n";
    const units_table t = parse_units("u.csv", text);
    // The index is safe from an empty list because the message after << is evaluated only when the
    // assertion fails, and then there is at least one error.
    ASSERT_TRUE(t.errors.empty()) << error_lines(t)[0];
    ASSERT_EQ(t.units.size(), 3u);
    EXPECT_EQ(t.units[0].name, "101");
    EXPECT_EQ(t.units[0].line, 2);
    EXPECT_EQ(t.units[0].ltr_id, 1);
    // An empty override cell is kept as -1, since 0 is a valid ID, as unit 103 shows. The array is
    // indexed by the channel number itself, so ch3_ltr_id lands in element 3.
    EXPECT_EQ(t.units[0].channel_ltr_id[3], -1);
    EXPECT_EQ(t.units[1].name, "van, 2");
    // Lines are counted as they stand in the file: the header is 1, unit 101 is 2, the blank line
    // is 3, so the van is on 4.
    EXPECT_EQ(t.units[1].line, 4);
    EXPECT_EQ(t.units[1].ltr_id, 249);
    EXPECT_EQ(t.units[1].channel_ltr_id[3], 12);
    // Blanks around an unquoted field are dropped, and the comma inside the quoted name above does
    // not split it.
    EXPECT_EQ(t.units[2].name, "103");
    EXPECT_EQ(t.units[2].ltr_id, 0);
    EXPECT_EQ(t.override_channels, std::vector<int>{3});
}

// Every bad value of every row is told, each at its line and column, as
// the LTR form would refuse it.
TEST(RadioUnits, EveryBadValueIsToldWithItsPlace) {
    const std::string text =
        "unit,ltr_id,ch2_ltr_id\n"
        "a,250,\n"
        "b,12a,3\n"
        "c,0012,\n"
        "d,,\n"
        "e,5,-1\n"
        ",5,\n"
        "a,6,\n"
        "f,7\n";
    const units_table t = parse_units("u.csv", text);
    const std::vector<std::string> expected = {
        "u.csv:2:2: ltr_id \"250\": outside 0 to 249",
        "u.csv:3:2: ltr_id \"12a\": not a whole number; an LTR ID is 0 to 249",
        "u.csv:4:2: ltr_id \"0012\": more than 3 digits; an LTR ID is 0 to 249",
        "u.csv:5:2: ltr_id \"\": empty; an LTR ID is 0 to 249",
        "u.csv:6:3: ch2_ltr_id \"-1\": not a whole number; an LTR ID is 0 to 249",
        "u.csv:7:1: unit: empty; every row names its unit",
        "u.csv:8:1: unit \"a\" is also on line 2",
        "u.csv:9: the row has 2 fields, the header 3",
    };
    EXPECT_EQ(error_lines(t), expected);
    // All eight rows have a fault, so none of them yields a unit.
    EXPECT_TRUE(t.units.empty());
}

// The serial column, in any place and any case, is each radio's serial
// number as written (empty for a radio without one); it changes no ID. One
// with a control character is refused, as a unit's name is, and so is the
// column twice.
TEST(RadioUnits, TheSerialColumnIsKeptAsWritten) {
    // Serial stands first here, so columns must be found by their header names and not by
    // position. The quotes keep the blanks at both ends of the serial.
    const units_table t =
        parse_units("u.csv", "Serial,unit,ltr_id\n\" SN 0042 \",van 1,101\n,van 2,102\n");
    ASSERT_TRUE(t.errors.empty()) << error_lines(t)[0];
    ASSERT_EQ(t.units.size(), 2u);
    EXPECT_EQ(t.units[0].serial, " SN 0042 ");
    EXPECT_EQ(t.units[0].ltr_id, 101);
    EXPECT_EQ(t.units[1].serial, "");
    EXPECT_EQ(t.units[1].name, "van 2");

    // The message names the column but leaves out the value, so the escape character is not
    // repeated in it.
    const units_table bad = parse_units("u.csv", "unit,ltr_id,serial\nvan,1,SN\x1b[2J\n");
    EXPECT_EQ(error_lines(bad),
              std::vector<std::string>{"u.csv:2:3: serial: holds a control character"});
    const units_table twice = parse_units("u.csv", "unit,serial,ltr_id,serial\nvan,a,1,b\n");
    // Checked before the index below, which would be undefined on an empty list. Only the first
    // error is compared; its column 4 is the second of the two serial columns.
    ASSERT_FALSE(twice.errors.empty());
    EXPECT_EQ(error_lines(twice)[0], "u.csv:1:4: column \"serial\" is there twice");
}

TEST(RadioUnits, HeaderMistakesAreRefused) {
    struct header_case {
        const char* text;
        const char* error;
    };
    // Each error is only the start of the expected message. Channels 0 and 51 lie just outside the
    // 1 to 50 that a column may name.
    const header_case cases[] = {
        {"unit,id\n1,2\n", "u.csv:1:2: unknown column \"id\""},
        {"ltr_id\n2\n", "u.csv:1:1: the header row needs the columns unit and ltr_id"},
        {"unit,ltr_id,ch51_ltr_id\n1,2,3\n", "u.csv:1:3: unknown column \"ch51_ltr_id\""},
        {"unit,ltr_id,ch0_ltr_id\n1,2,3\n", "u.csv:1:3: unknown column \"ch0_ltr_id\""},
        {"unit,ltr_id,ltr_id\n1,2,3\n", "u.csv:1:3: column \"ltr_id\" is there twice"},
        {"unit,ltr_id\n", "u.csv: no units below the header row"},
        {"", "u.csv: empty; the first row names the columns unit,ltr_id"},
        {"unit,ltr_id\n\"1,2\n", "u.csv:2:1: not CSV: a quoted field is never closed"},
        {"unit,ltr_id\n\x1b[2J,2\n", "u.csv:2:1: unit: holds a control character"},
    };
    for (const header_case& c : cases) {
        const units_table t = parse_units("u.csv", c.text);
        ASSERT_FALSE(t.errors.empty()) << c.text;
        const std::string first = error_lines(t)[0];
        // Cuts the message to the expected length, so the list of known columns that follows
        // "unknown column" is left to the next test.
        EXPECT_EQ(first.substr(0, std::strlen(c.error)), c.error) << c.text;
    }
}

// What is no CSV text is told in the plans' own words, at its line and
// column, and nothing the file holds reaches the terminal as it stands.
TEST(RadioUnits, FilesThatAreNoCsvAreToldInTheirOwnWords) {
    const struct {
        const char* what;
        // A std::string and not a char pointer, because the first case holds a NUL: its length of
        // 17 is given outright, or the text would end after the 1.
        std::string text;
        std::vector<std::string> errors;
    } cases[] = {
        {"a NUL byte",
         std::string("unit,ltr_id\n1\0,2\n", 17),
         {"u.csv: not a text file (is it a data file? a units file is CSV text)"}},
        {"a quote out of place",
         "unit,ltr_id\n1,2\"3\n",
         {"u.csv:2:2: not CSV: a quote out of place (quote a field whole, and write a quote "
          "inside it as two)"}},
        {"a quote never closed",
         "unit,ltr_id\n1,2\n3,\"4\n",
         {"u.csv:3:2: not CSV: a quoted field is never closed"}},
        {"lines ending in CR alone",
         "unit,ltr_id\r101,1\r102,250\r",
         {"u.csv:3:2: ltr_id \"250\": outside 0 to 249"}},
        {"a header with control characters",
         "unit,ltr_id,\x1b]0;owned\x07\n1,2,3\n",
         {"u.csv:1:3: unknown column \"\\x1B]0;owned\\x07\" (the columns are unit, ltr_id, "
          "serial and chN_ltr_id for channel N, 1 to 50)"}},
        {"a header named as written",
         "Unit,LTR_ID,Colour,LTR_id\n1,2,3,4\n",
         {"u.csv:1:3: unknown column \"Colour\" (the columns are unit, ltr_id, serial and "
          "chN_ltr_id for channel N, 1 to 50)",
          "u.csv:1:4: column \"LTR_id\" is there twice"}},
        {"a value with control characters",
         "unit,ltr_id\n1,\x1b[2J\n",
         {"u.csv:2:2: ltr_id \"\\x1B[2J\": not a whole number; an LTR ID is 0 to 249"}},
        {"bytes no UTF-8 text holds",
         "unit,ltr_id\nvan,\xff\xfe\n",
         {"u.csv:2:2: ltr_id \"\\xFF\\xFE\": not a whole number; an LTR ID is 0 to 249"}},
        {"a unit name with a C1 control",
         "unit,ltr_id\nvan\xc2\x9b"
         "2J,1\n",
         {"u.csv:2:1: unit: holds a control character"}},
        {"a unit named twice, quoted",
         "unit,ltr_id\n\"a\"\"b\",1\n\"a\"\"b\",2\n",
         {"u.csv:3:1: unit \"a\\\"b\" is also on line 2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The whole list is compared, so a follow-on error after the first mistake would fail the
        // case too.
        EXPECT_EQ(error_lines(parse_units("u.csv", c.text)), c.errors);
    }
}

TEST(RadioUnits, OverridesMustNameTrunkedChannelsOfTheTemplate) {
    fleet_template tmpl;
    // The cases below rest on this list: channel 5 may have an override and channel 4 may not.
    EXPECT_EQ(image_trunked_channels(tmpl.image), (std::vector<int>{2, 3, 5}));
    units_table good = parse_units("u.csv", "unit,ltr_id,ch5_ltr_id\n1,2,3\n");
    // Adds to the errors of the table it is given, so the tables here are not const. The two names
    // serve only the messages.
    check_units_against(good, "u.csv", tmpl.image, "fleet.rad");
    EXPECT_TRUE(good.errors.empty());

    units_table bad = parse_units("u.csv", "unit,ltr_id,ch4_ltr_id\n1,2,3\n");
    check_units_against(bad, "u.csv", tmpl.image, "fleet.rad");
    EXPECT_EQ(error_lines(bad),
              std::vector<std::string>{"u.csv:1: ch4_ltr_id: channel 4 of fleet.rad is not a "
                                       "trunked channel"});

    const conventional_only_image conventional_only;
    units_table none = parse_units("u.csv", "unit,ltr_id\n1,2\n");
    // Refused even without an override column, and placed at the template's name, since no change
    // to the units file would help.
    check_units_against(none, "u.csv", conventional_only.image, "conv.rad");
    EXPECT_EQ(error_lines(none),
              std::vector<std::string>{"conv.rad: no trunked channel, so a unit's LTR ID has "
                                       "nowhere to go"});
}

// A unit's image differs from the template only in the trunked channels'
// LTR ID bytes, and decodes to the unit's IDs.
TEST(RadioUnits, UnitImageSetsOnlyTheTrunkedChannelsIds) {
    fleet_template tmpl;
    const units_table t = parse_units("u.csv", "unit,ltr_id,ch3_ltr_id\nvan,200,42\n");
    ASSERT_TRUE(t.errors.empty());
    // Left unset on purpose of the check: unit_image has to fill all of it, as the loop reads
    // every address.
    unsigned char image[e2_size];
    unit_image(tmpl.image, t.units[0], image);
    for (int a = 0; a < e2_size; ++a) {
        // The ID is the second byte of a trunked channel's record; for channel 2, whose record
        // starts at 0x40, that is 0x41.
        const bool id_byte =
            a == record_address(2) + 1 || a == record_address(3) + 1 || a == record_address(5) + 1;
        if (!id_byte) {
            EXPECT_EQ(image[a], tmpl.image[a]) << "address " << a;
        }
    }
    // An image is decoded only once image_problems has nothing to say about it.
    ASSERT_TRUE(image_problems(image).empty());
    personality p;
    image_decode(image, p);
    // Channels 2 and 5 take the unit's own 200, while channel 3 takes its override of 42.
    EXPECT_EQ(p.chan[2].ltr.ltr_id, 200);
    EXPECT_EQ(p.chan[3].ltr.ltr_id, 42);
    EXPECT_EQ(p.chan[5].ltr.ltr_id, 200);
    EXPECT_EQ(p.chan[5].ltr.home_chan, 5);
    EXPECT_EQ(p.mode_array[4], 'C');
}

}  // namespace
