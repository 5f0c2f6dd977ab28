// Bad plans: each mistake is an error at its file, line and column, every
// error of a plan is told, and a value moved to what the radio makes is a
// warning with both values.
#include <gtest/gtest.h>

#include <string>

#include "encoding/personality.h"
#include "plans/plan_import.h"
#include "plans/plan_support.h"

namespace {

using namespace plan_support;

// One row of the tables of refused plans. Both strings are borrowed pointers, so a row takes
// string literals or text that outlives the table; a message put together at run time needs a
// std::string member instead.
struct bad_plan {
    // Names the case in SCOPED_TRACE, so that a failure inside the shared loop tells which row it
    // came from.
    const char* what;
    // The whole input, built when the table is built. The loops read it through a const reference,
    // so a test that wants other options works on a copy.
    plan_input in;
    const char* message;  // one line of the messages, "place: text"
};

std::string many_conventional(int from, int to) {
    std::string rows;
    for (int ch = from; ch <= to; ++ch) rows += conv(ch);
    return rows;
}

// A JSON plan of one conventional channel whose key is given last, on a
// line of its own, with the value written as it stands in value: the
// value starts in column key.size() + 5 of line 2.
plan_input json_channel(const std::string& key, const std::string& value) {
    // A complete set of conventional-channel keys that imports without an error, with the values
    // as raw JSON, so strings carry their own quotes. A test that replaces one value then gets
    // messages about that value alone. Other tests lean on these values: the flag test looks for
    // the text of scan_list with its 1.
    const std::pair<const char*, const char*> fields[] = {
        {"channel", "1"},        {"type", "\"C\""},   {"rx_mhz", "450.0125"},
        {"tx_mhz", "455.0125"},  {"rx_tone", "null"}, {"tx_tone", "null"},
        {"busy_lockout", "0"},   {"scan_list", "1"},  {"scan_group", "0"},
        {"time_out_timer", "0"}, {"rf_power", "1"},   {"call_light", "0"}};
    std::string text = "{\"channels\": [{";
    for (const auto& [name, v] : fields)
        if (key != name) text += std::string("\"") + name + "\": " + v + ", ";
    return json_plan(text + "\n\"" + key + "\": " + value + "}]}");
}

// The radio-wide settings with one of them given last, on line 2.
plan_input json_radio(const std::string& key, const std::string& value) {
    // The six settings the radio object is given, with values that import without a warning, so
    // that the one under test is the sole cause of a message. Leaving one out is an error, as the
    // case of the missing scan_dwell_s shows.
    const std::pair<const char*, const char*> fields[] = {
        {"time_out_s", "60"},  {"scan_dwell_s", "4.978"}, {"channel_monitor", "1"},
        {"pll_lock_ms", "80"}, {"ltr_scan_ms", "655"},    {"ltr_handshake_ms", "456"}};
    // An empty channel list is a plan the import takes, which keeps channel messages out of the
    // tests of the settings.
    std::string text = "{\"channels\": [], \"radio\": {";
    for (const auto& [name, v] : fields)
        if (key != name) text += std::string("\"") + name + "\": " + v + ", ";
    return json_plan(text + "\n\"" + key + "\": " + value + "}}");
}

// Twelve columns without Name, so Frequency is field 2, Offset field 4 and rToneFreq field 6 in
// the expected places. The line break at the end belongs to the header; rows are appended straight
// behind it, and one test finds the end of the header by it.
const char* const chirp_head =
    "Location,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,DtcsCode,DtcsPolarity,"
    "RxDtcsCode,CrossMode,Skip\n";

plan_input chirp_plan(const std::string& rows) {
    plan_input in;
    in.file = "chirp.csv";
    in.text = chirp_head + rows;
    return in;
}

// True when line stands in text as a whole line, from its first character to its line end. It is
// stricter than a plain search: an expected error is not found inside a line that has "warning: "
// in front of it.
bool has_line(const std::string& text, const std::string& line) {
    // The line break put in front of text lets its first line match like the later ones. A last
    // line without a line end does not match, so the messages must end in one.
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

// One mistake to a plan, across the CSV plan, the systems CSV and JSON. In CSV the last number of
// a place is the field, counted from 1, not the character: tx_mhz is the fourth column, so a bad
// one in the first row is at 2:4. In JSON it is the character in the line.
TEST(PlanCheck, EachMistakeIsAnErrorAtItsPlace) {
    const bad_plan cases[] = {
        {"frequency out of range", csv_plan(header() + conv(1, {{"tx_mhz", "550.5"}})),
         "plan.csv:2:4: tx_mhz \"550.5\": outside 350.0000 to 550.0000"},
        {"receive frequency below the band", csv_plan(header() + conv(1, {{"rx_mhz", "349.99"}})),
         "plan.csv:2:3: rx_mhz \"349.99\": outside 350.0000 to 550.0000"},
        {"decimal comma", csv_plan(header() + conv(1, {{"rx_mhz", "\"450,0125\""}})),
         "plan.csv:2:3: rx_mhz \"450,0125\": not a number (a plan writes numbers with a decimal "
         "point)"},
        {"not a number", csv_plan(header() + conv(1, {{"tx_mhz", "4S0.0125"}})),
         "plan.csv:2:4: tx_mhz \"4S0.0125\": not a number"},
        {"misspelled column", csv_plan(header({"rx_mhz"}, {"rx_mzh"}) + conv(1, {}, {"rx_mhz"})),
         "plan.csv:1:1: missing column \"rx_mhz\""},
        {"a setting the data file has no place for",
         csv_plan(header({}, {"ext_opt_a"}) + conv(1, {{"ext_opt_a", "1"}})),
         "plan.csv:1:22: column \"ext_opt_a\": the data file has no place for external option A"},
        {"missing column", csv_plan(header({"call_light"}) + conv(1, {}, {"call_light"})),
         "plan.csv:1:1: missing column \"call_light\""},
        {"repeated column", csv_plan(header({}, {"rf_power"}) + conv(1, {{"x", "1"}})),
         "plan.csv:1:22: column \"rf_power\" repeated"},
        {"repeated channel", csv_plan(header() + conv(1) + conv(1)),
         "plan.csv:3:1: channel 1 repeated (first on line 2)"},
        {"missing channel", csv_plan(header() + conv(1) + conv(3)),
         "plan.csv:3:1: channel 3: channel 2 is missing (the channels run from 1 up without a "
         "gap)"},
        {"channels missing below", csv_plan(header() + conv(4) + conv(1)),
         "plan.csv:2:1: channel 4: channels 2 to 3 are missing (the channels run from 1 up "
         "without a gap)"},
        {"more than 50 channels", csv_plan(header() + many_conventional(1, 51)),
         "plan.csv:52:1: more than 50 channels (the radio has 50)"},
        {"channel number out of range", csv_plan(header() + conv(0)),
         "plan.csv:2:1: channel \"0\": outside 1 to 50"},
        {"undefined system", csv_plan(header() + trunked(1, {{"system", "2"}}), systems(1)),
         "plan.csv:2:11: system \"2\": the plan defines no system 2"},
        {"trunked channel without systems", csv_plan(header() + trunked(1)),
         "plan.csv:2:11: system \"1\": the plan defines no system 1 (a CSV plan gives its "
         "systems with --systems)"},
        {"too large for the image",
         csv_plan(header() + trunked(1) + many_conventional(2, 17), systems(12)),
         "systems.csv:24:1: system 12: EEPROM size exceeded. Reduce number of channels or "
         "systems (17 channels and 12 systems need 2048 bytes; the repeater table must end "
         "below 2047)"},
        {"DPL code not in the table", csv_plan(header() + conv(1, {{"tx_tone", "D024"}})),
         "plan.csv:2:6: tx_tone \"D024\": not one of the radio's 83 DPL codes (D023 to D754)"},
        {"DPL code with a digit 8", csv_plan(header() + conv(1, {{"rx_tone", "D238"}})),
         "plan.csv:2:5: rx_tone \"D238\": not one of the radio's 83 DPL codes (D023 to D754)"},
        {"CTCSS tone too high", csv_plan(header() + conv(1, {{"rx_tone", "1000.5"}})),
         "plan.csv:2:5: rx_tone \"1000.5\": outside the CTCSS tones the radio makes, 0.9537 to "
         "1000.0 Hz"},
        {"tone that is neither", csv_plan(header() + conv(1, {{"tx_tone", "PL67"}})),
         "plan.csv:2:6: tx_tone \"PL67\": not a tone (empty for none, a CTCSS tone in Hz such as "
         "67.0, or a DPL code such as D023)"},
        {"flag other than 0 or 1", csv_plan(header() + conv(1, {{"busy_lockout", "2"}})),
         "plan.csv:2:7: busy_lockout \"2\": not 0 or 1"},
        {"empty flag", csv_plan(header() + conv(1, {{"rf_power", ""}})),
         "plan.csv:2:20: rf_power: empty; 0 or 1"},
        {"LTR ID on a conventional channel", csv_plan(header() + conv(1, {{"ltr_id", "5"}})),
         "plan.csv:2:8: ltr_id \"5\": not used by a conventional channel (leave it empty)"},
        {"frequency on a trunked channel",
         csv_plan(header() + trunked(1, {{"rx_mhz", "450.0"}}), systems(1)),
         "plan.csv:2:3: rx_mhz \"450.0\": not used by a trunked channel (leave it empty)"},
        {"LTR ID 250", csv_plan(header() + trunked(1, {{"ltr_id", "250"}}), systems(1)),
         "plan.csv:2:8: ltr_id \"250\": outside 0 to 249"},
        {"home repeater 100",
         csv_plan(header() + trunked(1, {{"home_repeater", "100"}}), systems(1)),
         "plan.csv:2:10: home_repeater \"100\": outside 0 to 99"},
        {"system 100", csv_plan(header() + trunked(1, {{"system", "100"}}), systems(1)),
         "plan.csv:2:11: system \"100\": outside 1 to 99"},
        {"scan group 8", csv_plan(header() + trunked(1, {{"scan_group", "8"}}), systems(1)),
         "plan.csv:2:18: scan_group \"8\": outside 0 to 7"},
        {"ID not whole", csv_plan(header() + trunked(1, {{"priority_id", "12.5"}}), systems(1)),
         "plan.csv:2:9: priority_id \"12.5\": not a whole number"},
        {"unknown type", csv_plan(header() + conv(1, {{"type", "X"}})),
         "plan.csv:2:2: type \"X\": C for a conventional channel or T for a trunked one"},
        {"short row", csv_plan(header() + "1,C,450.0125\n"),
         "plan.csv:2:1: 3 fields where the header has 21"},
        {"quote out of place", csv_plan(header() + "1,C,450\"0125\n"),
         "plan.csv:2:3: not CSV: a quote out of place (quote a field whole, and write a quote "
         "inside it as two)"},
        {"quote never closed", csv_plan(header() + "1,C,\"450.0125\n"),
         "plan.csv:2:3: not CSV: a quoted field is never closed"},
        {"systems CSV given as the plan", csv_plan(systems(1)),
         "plan.csv:1:1: this is a systems CSV: give it with --systems, and the channel plan as "
         "the plan"},
        {"repeater 25",
         csv_plan(header() + trunked(1), "system,repeater,tx_mhz,rx_mhz\n1,25,451.0,456.0\n"),
         "systems.csv:2:2: repeater \"25\": outside 1 to 24"},
        {"repeated repeater",
         csv_plan(header() + trunked(1),
                  "system,repeater,tx_mhz,rx_mhz\n1,1,451.0,456.0\n1,1,452.0,457.0\n"),
         "systems.csv:3:2: system 1 repeater 1 repeated (first on line 2)"},
        {"repeater out of range",
         csv_plan(header() + trunked(1), "system,repeater,tx_mhz,rx_mhz\n1,1,451.0,656.0\n"),
         "systems.csv:2:4: rx_mhz \"656.0\": outside 350.0000 to 550.0000"},
        {"no JSON", json_plan("{\n  \"channels\": [\n    {\"channel\": 1,,}\n  ]\n}\n"),
         "plan.json:3:19: not JSON: syntax error while parsing object key - unexpected ','; "
         "expected string literal"},
        {"misspelled JSON key", json_plan("{\"channels\": [\n {\"chanel\": 1, \"type\": \"T\"}]}"),
         "plan.json:2:2: missing channel"},
        {"missing JSON key",
         json_plan("{\"channels\": [\n  {\"channel\": 1, \"type\": \"C\", \"rx_mhz\": 450.0125}]}"),
         "plan.json:2:3: missing tx_mhz"},
        {"channels not a list", json_plan("{\"channels\": {}}"),
         "plan.json:1:14: channels: an object where an array belongs"},
        {"radio setting out of range",
         json_plan("{\"radio\": {\"time_out_s\": 70, \"scan_dwell_s\": 5, \"channel_monitor\": 1,\n"
                   "\"pll_lock_ms\": 80, \"ltr_scan_ms\": 655, \"ltr_handshake_ms\": 456},\n"
                   "\"channels\": []}"),
         "plan.json:1:26: time_out_s \"70\": outside 0 to 60"},
        {"radio setting missing", json_plan("{\"radio\": {\"time_out_s\": 60}, \"channels\": []}"),
         "plan.json:1:11: radio: missing scan_dwell_s"},
        {"JSON frequency with a comma",
         json_plan("{\"channels\": [{\"channel\": 1, \"type\": \"C\", \"rx_mhz\": \"450,0125\", "
                   "\"tx_mhz\": null, \"rx_tone\": null, \"tx_tone\": null, \"busy_lockout\": 0, "
                   "\"scan_list\": 0, \"scan_group\": 0, \"time_out_timer\": 0, \"rf_power\": 0, "
                   "\"call_light\": 0}]}"),
         "plan.json:1:53: rx_mhz \"450,0125\": not a number (a plan writes numbers with a decimal "
         "point)"},
    };
    for (const bad_plan& c : cases) {
        SCOPED_TRACE(c.what);
        // A new personality and report for every case, so that neither settings nor messages of
        // one plan can satisfy the checks of the next.
        personality p;
        plan_report report;
        EXPECT_FALSE(plan_import(c.in, report, p));
        // A search and not a comparison, as one mistake may bring further messages with it. The
        // line end added to the expected text makes it reach the end of its line, so a message
        // that goes on with more words does not pass for the shorter one.
        EXPECT_NE(messages(report).find(std::string(c.message) + "\n"), std::string::npos)
            << messages(report);
    }
}

// Three channels with one mistake each, in different columns. It guards against an import that
// stops at the first error or at the first bad row.
TEST(PlanCheck, EveryErrorOfThePlanIsTold) {
    personality p;
    plan_report report;
    EXPECT_FALSE(
        plan_import(csv_plan(header() + conv(1, {{"tx_mhz", "550.5"}}) +
                             conv(2, {{"busy_lockout", "yes"}}) + conv(3, {{"rx_tone", "D024"}})),
                    report, p));
    EXPECT_EQ(report.errors, 3);
    EXPECT_EQ(messages(report),
              "plan.csv:2:4: tx_mhz \"550.5\": outside 350.0000 to 550.0000\n"
              "plan.csv:3:7: busy_lockout \"yes\": not 0 or 1\n"
              "plan.csv:4:5: rx_tone \"D024\": not one of the radio's 83 DPL codes (D023 to "
              "D754)\n");
}

// A customer's spreadsheet always has a column of its own: columns and
// keys of no use to the radio are taken, named in one note.
TEST(PlanCheck, ColumnsOfNoUseAreIgnoredWithANote) {
    // The note names the file without a line or column, since it speaks for the file as a whole.
    // In the JSON case name occurs in a channel and again in a repeater but is listed once, in
    // front of site, which is met between the two.
    const struct {
        const char* what;
        plan_input in;
        const char* note;
    } cases[] = {
        {"a name and notes",
         csv_plan(header({}, {"name", "notes"}) +
                  conv(1, {{"name", "Yard"}, {"notes", "\"east gate, by the shed\""}})),
         "note: plan.csv: columns this plan has no use for, ignored: name, notes (the columns "
         "are listed in formats.md)"},
        {"the systems CSV",
         csv_plan(header() + trunked(1),
                  "system,repeater,tx_mhz,rx_mhz,site\n1,1,451.0,456.0,hill\n"),
         "note: systems.csv: columns this plan has no use for, ignored: site (the columns are "
         "listed in formats.md)"},
        {"JSON channels, systems and repeaters",
         json_plan("{\"channels\": [{\"channel\": 1, \"type\": \"T\", \"name\": \"Yard\", "
                   "\"ltr_id\": 12, \"priority_id\": 0, \"home_repeater\": 1, \"system\": 1, "
                   "\"block_low_id\": 0, \"block_high_id\": 0, \"id_transpond\": 0, "
                   "\"interconnect\": 0, \"area\": 0, \"scan_list\": 1, \"scan_group\": 0, "
                   "\"time_out_timer\": 0, \"rf_power\": 1, \"call_light\": 0}],"
                   "\"systems\": [{\"system\": 1, \"site\": \"hill\", \"repeaters\": "
                   "[{\"repeater\": 1, \"tx_mhz\": 451.0, \"rx_mhz\": 456.0, \"name\": \"A\"}]}]}"),
         "note: plan.json: keys this plan has no use for, ignored: name, site (the keys are "
         "listed in formats.md)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        personality p;
        plan_report report;
        // An ignored column must not make the import fail; the messages are printed if it does.
        EXPECT_TRUE(plan_import(c.in, report, p)) << messages(report);
        // Equality, so an extra warning or a second note for the same file fails the test too.
        EXPECT_EQ(messages(report), std::string(c.note) + "\n");
    }
}

// The plan as if given with --nearest. It takes its argument by value, so the row of a table stays
// as it was and can be imported both ways.
plan_input nearest(plan_input in) {
    in.nearest = true;
    return in;
}

// A frequency farther than 100 Hz from every one the synthesizer makes is
// an error naming the nearest, in every form a plan comes in.
TEST(PlanCheck, OffGridFrequenciesAreErrors) {
    // A CHIRP plan of its own, because this header has the Name column that chirp_head lacks. That
    // moves Frequency to field 3 and Offset to field 5, the places the expected errors give.
    plan_input chirp;
    chirp.file = "chirp.csv";
    chirp.text =
        "Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,DtcsCode,DtcsPolarity,"
        "RxDtcsCode,CrossMode,Skip\n"
        "1,A,446.006250,+,5.000000,,88.5,88.5,023,NN,023,Tone->Tone,\n";
    // The distances decide the cases. 446.00625 is 3.75 kHz below 446.0100 and farther from
    // 446.0000, so the upper one is named. 450.0130 is 500 Hz above 450.0125, beyond the 100 Hz
    // allowed. In CHIRP the transmit frequency is a sum, 446.00625 + 5 = 451.00625, so one
    // off-grid Frequency gives two errors, the second at the Offset field.
    const struct {
        const char* what;
        plan_input in;
        const char* error;
    } cases[] = {
        {"receive 6.25 kHz channel", csv_plan(header() + conv(1, {{"rx_mhz", "446.00625"}})),
         "plan.csv:2:3: rx_mhz 446.00625: not a frequency the radio makes; the nearest it makes "
         "is 446.0100 (--nearest takes it)"},
        {"transmit 500 Hz off", csv_plan(header() + conv(1, {{"tx_mhz", "450.0130"}})),
         "plan.csv:2:4: tx_mhz 450.0130: not a frequency the radio makes; the nearest it makes "
         "is 450.0125 (--nearest takes it)"},
        {"JSON",
         json_plan("{\"channels\": [{\"channel\": 1, \"type\": \"C\", \"rx_mhz\": 450.0130, "
                   "\"tx_mhz\": 450.0125, \"rx_tone\": \"\", \"tx_tone\": \"\", "
                   "\"busy_lockout\": 0, \"scan_list\": 1, \"scan_group\": 0, "
                   "\"time_out_timer\": 0, \"rf_power\": 1, \"call_light\": 0}]}"),
         "plan.json:1:53: rx_mhz 450.0130: not a frequency the radio makes; the nearest it makes "
         "is 450.0125 (--nearest takes it)"},
        {"CHIRP, both directions", chirp,
         "chirp.csv:2:3: Frequency 446.006250: not a frequency the radio makes; the nearest it "
         "makes is 446.0100 (--nearest takes it)\n"
         "chirp.csv:2:5: transmit (Frequency + Offset) 451.00625: not a frequency the radio "
         "makes; the nearest it makes is 451.0100 (--nearest takes it)"},
        {"a repeater of the systems CSV",
         csv_plan(header() + trunked(1), "system,repeater,tx_mhz,rx_mhz\n1,1,451.0130,456.0125\n"),
         "systems.csv:2:3: tx_mhz 451.0130: not a frequency the radio makes; the nearest it "
         "makes is 451.0125 (--nearest takes it)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        personality p;
        plan_report report;
        EXPECT_FALSE(plan_import(c.in, report, p));
        std::string errors;
        // Errors alone are gathered, in the order they are printed, so a note or warning about the
        // same plan does not disturb the comparison. They are joined with line breaks between them
        // and none at the end, which is how the table writes the two errors of the CHIRP case.
        for (const plan_message& m : plan_messages_in_order(report))
            if (m.severity == plan_severity::error)
                errors += (errors.empty() ? "" : "\n") + plan_message_place(m) + ": " + m.text;
        EXPECT_EQ(errors, c.error);
        // Told to, the import takes the nearest frequency.
        p = personality{};
        // The second import gets an empty report and, by the line above, a fresh personality. The
        // first report already holds errors, and what the refused import left in p must not help
        // this one.
        plan_report taken;
        // That the same plan now goes through shows that the frequency was its only mistake. The
        // warnings about the moves are not compared here; the next test does that.
        EXPECT_TRUE(plan_import(nearest(c.in), taken, p)) << messages(taken);
    }
}

// What the forms move, the plan moves, with a warning where the move shows
// in the plan's own writing of the value; no warning where it does not.
TEST(PlanCheck, MovedValuesAreWarnings) {
    // A move warns when the value as written changes: 450.01255 is 50 Hz off and becomes 450.0125
    // even without --nearest. 450.005 lies 5 kHz from both 450.0000 and 450.0100, and the lower
    // one is expected. One value can warn twice: ltr_scan_ms 25000 is above the 19800 of the
    // service screen, yet within the field, and is then moved to 25021.
    const struct {
        const char* what;
        plan_input in;
        const char* warning;  // empty: no warning at all
    } cases[] = {
        {"receive off the grid, told to take the nearest",
         nearest(csv_plan(header() + conv(1, {{"rx_mhz", "450.0130"}}))),
         "warning: plan.csv:2:3: rx_mhz 450.0130 moved to 450.0125"},
        {"transmit between the grids, told to take the nearest",
         nearest(csv_plan(header() + conv(1, {{"tx_mhz", "450.005"}}))),
         "warning: plan.csv:2:4: tx_mhz 450.005 moved to 450.0000"},
        {"within 100 Hz of the grid", csv_plan(header() + conv(1, {{"rx_mhz", "450.01255"}})),
         "warning: plan.csv:2:3: rx_mhz 450.01255 moved to 450.0125"},
        {"on the 10 kHz grid", csv_plan(header() + conv(1, {{"tx_mhz", "450.0100"}})), ""},
        {"above 524 MHz", csv_plan(header() + conv(1, {{"tx_mhz", "537.7400"}})), ""},
        {"a standard tone", csv_plan(header() + conv(1, {{"rx_tone", "67.0"}})), ""},
        {"a tone the radio makes 0.1 Hz lower",
         csv_plan(header() + conv(1, {{"tx_tone", "151.4"}})),
         "warning: plan.csv:2:6: tx_tone 151.4 moved to 151.3"},
        {"CTCSS without a tone", csv_plan(header() + conv(1, {{"tx_tone", "0"}})),
         "warning: plan.csv:2:6: tx_tone 0: CTCSS without a tone; the radio sends none (leave "
         "the cell empty for no tone)"},
        {"DPL without a code", csv_plan(header() + conv(1, {{"tx_tone", "D000"}})),
         "warning: plan.csv:2:6: tx_tone D000: DPL without a code; the radio sends none (leave "
         "the cell empty for no tone)"},
        {"system 0", csv_plan(header() + trunked(1, {{"system", "0"}})),
         "warning: plan.csv:2:11: system 0: no system chosen, so the channel has no repeaters"},
        {"JSON system false",
         json_plan("{\"channels\": [{\"channel\": 1, \"type\": \"T\", \"ltr_id\": 12, "
                   "\"priority_id\": 0, \"home_repeater\": 3, \"block_low_id\": 0, "
                   "\"block_high_id\": 0, \"id_transpond\": 0, \"interconnect\": 0, \"area\": 0, "
                   "\"scan_list\": 1, \"scan_group\": 0, \"time_out_timer\": 0, \"rf_power\": 1, "
                   "\"call_light\": 0,\n\"system\": false}]}"),
         "warning: plan.json:2:11: system false: no system chosen, so the channel has no "
         "repeaters"},
        {"dwell nearer to zero than any float", json_radio("scan_dwell_s", "1e-400"),
         "warning: plan.json:2:17: scan_dwell_s 1e-400 moved to 0.000"},
        {"time-out as written", json_radio("time_out_s", "\" +044\""),
         "warning: plan.json:2:15: time_out_s +044 moved to 40"},
        {"settings",
         json_plan("{\"radio\": {\"time_out_s\": 44, \"scan_dwell_s\": 5, \"channel_monitor\": 1,"
                   "\"pll_lock_ms\": 81, \"ltr_scan_ms\": 25000, \"ltr_handshake_ms\": 456},"
                   "\"channels\": []}"),
         "warning: plan.json:1:26: time_out_s 44 moved to 40\n"
         "warning: plan.json:1:46: scan_dwell_s 5 moved to 4.978\n"
         "warning: plan.json:1:85: pll_lock_ms 81 moved to 80\n"
         "warning: plan.json:1:104: ltr_scan_ms 25000: above the 19800 ms the service screen "
         "takes (the radio keeps it)\n"
         "warning: plan.json:1:104: ltr_scan_ms 25000 moved to 25021"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        personality p;
        plan_report report;
        EXPECT_TRUE(plan_import(c.in, report, p)) << messages(report);
        // An empty warning must stay an empty text. With the line end added to it as well, the
        // cases that expect silence would be compared with a blank line and fail.
        const std::string expected = *c.warning ? std::string(c.warning) + "\n" : "";
        // Equality makes the silent rows count: a standard tone or a frequency on the 10 kHz grid
        // fails the test as soon as it brings any message.
        EXPECT_EQ(messages(report), expected);
    }
}

// A number the plan writes well but no field can take, however many digits
// or however large its exponent, is outside the field's range, with the
// value as the plan writes it; only what is no number at all is "not a
// number".
TEST(PlanCheck, NumbersBeyondAnyRangeAreOutsideTheFieldsRange) {
    // Forty digits is the longest value a message quotes whole. With a minus sign in front it has
    // 41 characters, so the message shows the sign, 39 digits and three dots.
    const std::string digits40(40, '9');
    // Thirty digits do not fit a 64-bit integer, which holds at most 19 or 20. It tests that
    // whole-number fields report their range and neither wrap round nor call the value no number.
    const std::string digits30(30, '9');
    // 3 x 1048576 = 3145728 digits. The import has to get through them, and the message still
    // quotes the first 40 only.
    const std::string megabytes(3u << 20, '4');
    // How a number is written matters as well as its size. For scan_group, 30 digits are outside 0
    // to 7, but 1e400 is not a whole number. A dwell of -1e-400 is refused as below 0, although
    // the same value without the sign is taken as 0.000 in the test above. The spelling is kept,
    // so -1E+400 is quoted with its capital letter and plus sign.
    const bad_plan cases[] = {
        {"CSV frequency of 40 digits", csv_plan(header() + conv(1, {{"rx_mhz", digits40}})),
         "plan.csv:2:3: rx_mhz \"9999999999999999999999999999999999999999\": outside 350.0000 "
         "to 550.0000"},
        {"CSV frequency of 3 MB of digits", csv_plan(header() + conv(1, {{"rx_mhz", megabytes}})),
         "plan.csv:2:3: rx_mhz \"4444444444444444444444444444444444444444...\": outside "
         "350.0000 to 550.0000"},
        {"CSV frequency below what single precision holds",
         csv_plan(header() + conv(1, {{"tx_mhz", "1e-50"}})),
         "plan.csv:2:4: tx_mhz \"1e-50\": outside 350.0000 to 550.0000"},
        {"CSV frequency below what double precision holds",
         csv_plan(header() + conv(1, {{"tx_mhz", "1e-400"}})),
         "plan.csv:2:4: tx_mhz \"1e-400\": outside 350.0000 to 550.0000"},
        {"CSV negative frequency of 40 digits",
         csv_plan(header() + conv(1, {{"tx_mhz", "-" + digits40}})),
         "plan.csv:2:4: tx_mhz \"-999999999999999999999999999999999999999...\": outside "
         "350.0000 to 550.0000"},
        {"CSV tone 1e400", csv_plan(header() + conv(1, {{"rx_tone", "1e400"}})),
         "plan.csv:2:5: rx_tone \"1e400\": outside the CTCSS tones the radio makes, 0.9537 to "
         "1000.0 Hz"},
        {"CSV tone 1e-50", csv_plan(header() + conv(1, {{"tx_tone", "1e-50"}})),
         "plan.csv:2:6: tx_tone \"1e-50\": outside the CTCSS tones the radio makes, 0.9537 to "
         "1000.0 Hz"},
        {"CSV scan group of 30 digits", csv_plan(header() + conv(1, {{"scan_group", digits30}})),
         "plan.csv:2:18: scan_group \"999999999999999999999999999999\": outside 0 to 7"},
        {"CSV channel of minus 30 digits",
         csv_plan(header() + conv(1, {{"channel", "-" + digits30}})),
         "plan.csv:2:1: channel \"-999999999999999999999999999999\": outside 1 to 50"},
        {"systems CSV repeater of 30 digits",
         csv_plan(header() + trunked(1),
                  "system,repeater,tx_mhz,rx_mhz\n1," + digits30 + ",451.0,456.0\n"),
         "systems.csv:2:2: repeater \"999999999999999999999999999999\": outside 1 to 24"},
        {"systems CSV frequency 1e400",
         csv_plan(header() + trunked(1), "system,repeater,tx_mhz,rx_mhz\n1,1,1e400,456.0\n"),
         "systems.csv:2:3: tx_mhz \"1e400\": outside 350.0000 to 550.0000"},
        {"JSON frequency 1e400", json_channel("rx_mhz", "1e400"),
         "plan.json:2:11: rx_mhz \"1e400\": outside 350.0000 to 550.0000"},
        {"JSON frequency -1e400", json_channel("rx_mhz", "-1E+400"),
         "plan.json:2:11: rx_mhz \"-1E+400\": outside 350.0000 to 550.0000"},
        {"JSON frequency 1e-400", json_channel("tx_mhz", "1e-400"),
         "plan.json:2:11: tx_mhz \"1e-400\": outside 350.0000 to 550.0000"},
        {"JSON frequency of 3 MB of digits", json_channel("tx_mhz", megabytes),
         "plan.json:2:11: tx_mhz \"4444444444444444444444444444444444444444...\": outside "
         "350.0000 to 550.0000"},
        {"JSON frequency of 40 digits in a string", json_channel("tx_mhz", "\"" + digits40 + "\""),
         "plan.json:2:11: tx_mhz \"9999999999999999999999999999999999999999\": outside 350.0000 "
         "to 550.0000"},
        {"JSON tone as a number 1e400", json_channel("rx_tone", "1e400"),
         "plan.json:2:12: rx_tone \"1e400\": outside the CTCSS tones the radio makes, 0.9537 to "
         "1000.0 Hz"},
        {"JSON scan group 1e400", json_channel("scan_group", "1e400"),
         "plan.json:2:15: scan_group \"1e400\": not a whole number"},
        {"JSON scan group of 30 digits", json_channel("scan_group", digits30),
         "plan.json:2:15: scan_group \"999999999999999999999999999999\": outside 0 to 7"},
        {"JSON dwell 1e400", json_radio("scan_dwell_s", "1e400"),
         "plan.json:2:17: scan_dwell_s \"1e400\": outside 0 to 10"},
        {"JSON dwell minus 1e-400", json_radio("scan_dwell_s", "-1e-400"),
         "plan.json:2:17: scan_dwell_s \"-1e-400\": outside 0 to 10"},
        {"JSON LTR scan time of 30 digits", json_radio("ltr_scan_ms", digits30),
         "plan.json:2:16: ltr_scan_ms \"999999999999999999999999999999\": outside 0 to 33470"},
        {"CHIRP frequency 1e400", chirp_plan("1,1e400,,0,,88.5,88.5,023,NN,023,Tone->Tone,\n"),
         "chirp.csv:2:2: Frequency \"1e400\": outside 350.0000 to 550.0000"},
        {"CHIRP offset 1e400", chirp_plan("1,450.0,+,1e400,,88.5,88.5,023,NN,023,Tone->Tone,\n"),
         "chirp.csv:2:4: Offset \"1e400\": the transmit frequency (Frequency + Offset) would be "
         "outside 350.0000 to 550.0000"},
        {"CHIRP tone 1e-400", chirp_plan("1,450.0,,0,Tone,1e-400,88.5,023,NN,023,Tone->Tone,\n"),
         "chirp.csv:2:6: rToneFreq \"1e-400\": outside the CTCSS tones the radio makes, 0.9537 to "
         "1000.0 Hz"},
        {"CHIRP Location of 30 digits",
         chirp_plan(digits30 + ",450.0,,0,,88.5,88.5,023,NN,023,Tone->Tone,\n"),
         "chirp.csv:2:1: Location \"999999999999999999999999999999\": outside "
         "-9223372036854775808 to 9223372036854775807"},
    };
    for (const bad_plan& c : cases) {
        SCOPED_TRACE(c.what);
        personality p;
        plan_report report;
        EXPECT_FALSE(plan_import(c.in, report, p));
        // The whole line must match, so the place, the quoted value and the range are checked
        // together, while other messages about the plan are allowed.
        EXPECT_TRUE(has_line(messages(report), c.message)) << messages(report);
    }
}

// JSON's true and false are 1 and 0 where a flag or a whole number
// belongs, and are named as written wherever they are no value.
TEST(PlanCheck, JsonTrueAndFalseAreNamedAsWritten) {
    // Here the literal stands where a frequency, a tone, a type or a time belongs, and the message
    // must say true or false, not 1 or 0. The last row is the reverse: a string holding the word
    // true is not the literal, so even a flag refuses it.
    const bad_plan refused[] = {
        {"frequency true", json_channel("rx_mhz", "true"),
         "plan.json:2:11: rx_mhz \"true\": not a number"},
        {"frequency false", json_channel("tx_mhz", "false"),
         "plan.json:2:11: tx_mhz \"false\": not a number"},
        {"tone true", json_channel("rx_tone", "true"),
         "plan.json:2:12: rx_tone \"true\": not a tone (empty for none, a CTCSS tone in Hz such "
         "as 67.0, or a DPL code such as D023)"},
        {"type true", json_channel("type", "true"),
         "plan.json:2:9: type \"true\": C for a conventional channel or T for a trunked one"},
        {"dwell true", json_radio("scan_dwell_s", "true"),
         "plan.json:2:17: scan_dwell_s \"true\": not a number"},
        {"a string that says true", json_channel("busy_lockout", "\"true\""),
         "plan.json:2:17: busy_lockout \"true\": not 0 or 1"},
    };
    for (const bad_plan& c : refused) {
        SCOPED_TRACE(c.what);
        personality p;
        plan_report report;
        EXPECT_FALSE(plan_import(c.in, report, p));
        EXPECT_TRUE(has_line(messages(report), c.message)) << messages(report);
    }

    personality p;
    plan_report report;
    // Both literals are tried in one plan: true comes through json_channel as the last key, and
    // false is put into the text below.
    plan_input flags = json_channel("busy_lockout", "true");
    // The 14 is the length of the text searched for, quotes, colon, space and digit included. It
    // depends on json_channel writing scan_list with the value 1; if that changes, find returns
    // npos and replace throws std::out_of_range.
    flags.text.replace(flags.text.find("\"scan_list\": 1"), 14, "\"scan_list\": false");
    // ASSERT and not EXPECT, because the two flags below say nothing about a plan that was
    // refused.
    ASSERT_TRUE(plan_import(flags, report, p)) << messages(report);
    // Channels are indexed by their own number, so channel 1 of the plan is chan[1].
    EXPECT_EQ(p.chan[1].convent.busy_lockout, 1);
    EXPECT_EQ(p.chan[1].convent.scan_list_enb, 0);
}

// Lines end in LF, CR LF or CR alone, and a JSON column counts characters
// from the start of the line (a byte-order mark is no character).
TEST(PlanCheck, JsonPlacesCountEveryLineEndAndCharacters) {
    const struct {
        const char* what;
        std::string text;
        const char* message;
    } cases[] = {
        {"LF", "{\"channels\": [],\n\"colour\": 1}",
         "plan.json:2:1: unknown key \"colour\" in the plan (the keys are listed in formats.md)"},
        {"CR LF", "{\"channels\": [],\r\n\"colour\": 1}",
         "plan.json:2:1: unknown key \"colour\" in the plan (the keys are listed in formats.md)"},
        {"CR alone", "{\"channels\": [],\r\r\"colour\": 1}",
         "plan.json:3:1: unknown key \"colour\" in the plan (the keys are listed in formats.md)"},
        {"CR then CR LF", "{\"channels\": [],\r\r\n  \"colour\": 1}",
         "plan.json:3:3: unknown key \"colour\" in the plan (the keys are listed in formats.md)"},
        {"CR alone, not JSON", "{\"channels\": [\r\r,]}",
         "plan.json:3:1: not JSON: syntax error while parsing value - unexpected ','; expected "
         "'[', '{', or a literal"},
        {"after a two-byte character", "{\"channels\": [], \"\xC3\xA9\": 1, \"colour\": 1}",
         "plan.json:1:26: unknown key \"colour\" in the plan (the keys are listed in formats.md)"},
        {"after a four-byte character", "{\"channels\": [], \"n\": \"\xF0\x9F\x93\xBB\", \"x\": 1}",
         "plan.json:1:28: unknown key \"x\" in the plan (the keys are listed in formats.md)"},
        {"not JSON after a character", "{\"\xC3\xA9\": 1,,}",
         "plan.json:1:9: not JSON: syntax error while parsing object key - unexpected ','; "
         "expected string literal"},
        {"after a byte-order mark", "\xEF\xBB\xBF{\"colour\": 1, \"channels\": []}",
         "plan.json:1:2: unknown key \"colour\" in the plan (the keys are listed in formats.md)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        personality p;
        plan_report report;
        EXPECT_FALSE(plan_import(json_plan(c.text), report, p));
        // The cases share the same kind of mistake, so what tells them apart is the place at the
        // start of the line; matching whole lines is what tests it.
        EXPECT_TRUE(has_line(messages(report), c.message)) << messages(report);
    }
}

// Whatever a plan holds reaches the terminal only as text to read: control
// characters and bytes that are no UTF-8 character are written as \xNN,
// and a long run of them is cut, in the library's words too.
TEST(PlanCheck, NothingThePlanHoldsReachesTheTerminalAsItStands) {
    const struct {
        const char* what;
        plan_input in;
        // A std::string, unlike in the other tables, because the last row puts its message
        // together at run time and a pointer into that temporary would be left dangling.
        std::string message;
    } cases[] = {
        {"a JSON key with an escape sequence",
         json_plan("{\"channels\": [], \"\\u001b]0;t\\u0007\": 1}"),
         "plan.json:1:18: unknown key \"\\x1B]0;t\\x07\" in the plan (the keys are listed in "
         "formats.md)"},
        {"a byte no character holds, in the library's words",
         json_plan("{\"channels\": [], \"a\": tru\x9b}"),
         "plan.json:1:26: not JSON: syntax error while parsing value - invalid literal; last "
         "read: '\"a\": tru\\x9B'"},
        {"a long string the library quotes",
         json_plan("{\"channels\": [], \"a\": \"" + std::string(100, 'x') + "\x01\"}"),
         "plan.json:1:124: not JSON: syntax error while parsing value - invalid string: control "
         "character U+0001 (SOH) must be escaped to \\u0001; last read: '\"" +
             std::string(39, 'x') + "...'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        personality p;
        plan_report report;
        EXPECT_FALSE(plan_import(c.in, report, p));
        EXPECT_TRUE(has_line(messages(report), c.message)) << messages(report);
    }
    // A column the CHIRP layout names and this radio does not read.
    plan_input chirp = chirp_plan("1,450.0,,0,,88.5,88.5,023,NN,023,Tone->Tone,,x\n");
    // The first line break ends the header, so this adds a thirteenth column whose name is an
    // escape sequence. The row above already has a thirteenth field, x, to go with it; without
    // that the row and the header would differ in length.
    chirp.text.insert(chirp.text.find('\n'), ",\x1b[2J");
    personality p;
    plan_report report;
    // An unused column is no reason to refuse the plan, so its name reaches the user through a
    // note and not an error. The note must write the escape character as \x1B too.
    EXPECT_TRUE(plan_import(chirp, report, p)) << messages(report);
    EXPECT_TRUE(has_line(messages(report),
                         "note: chirp.csv: columns this radio has no use for, ignored: \\x1B[2J"))
        << messages(report);
}

// A NUL byte makes a JSON plan no text, as it does a CSV plan: the whole
// file is refused, never read up to the NUL.
TEST(PlanCheck, APlanWithANulByteIsNoText) {
    // The lengths are given because a std::string made from a literal alone ends at the first NUL,
    // and the case would lose what it tests. In the first row 16 characters form a complete JSON
    // object, then come the NUL and 8 more, 25 in all: a reader that stopped at the NUL would find
    // nothing wrong.
    const struct {
        plan_input in;
        const char* message;
    } cases[] = {
        {json_plan(std::string("{\"channels\": []}\0{garbage", 25)),
         "plan.json: not a text file (is it a data file? a plan is CSV or JSON text)"},
        {json_plan(std::string("{\"channels\": [\0]}", 17)),
         "plan.json: not a text file (is it a data file? a plan is CSV or JSON text)"},
        {csv_plan(header() + std::string("1,C,\0", 5)),
         "plan.csv: not a text file (is it a data file? a plan is CSV or JSON text)"},
    };
    for (const auto& c : cases) {
        // The rows have no name of their own, so the plan text serves to tell them apart.
        SCOPED_TRACE(c.in.text);
        personality p;
        plan_report report;
        EXPECT_FALSE(plan_import(c.in, report, p));
        // Exactly one message, without a line or column, as the file is refused as a whole. A
        // syntax error or a short-row error beside it would mean that parsing had gone on.
        EXPECT_EQ(messages(report), std::string(c.message) + "\n");
    }
}

// Systems 1 and 3 are given, 2 is not, and the one channel is conventional. Neither the gap nor
// the unused systems is an error, unlike a gap in the channels, so the import succeeds with a note
// and a warning.
TEST(PlanCheck, SystemsOutsideWhatTheImageKeepsAreWarnedAbout) {
    personality p;
    plan_report report;
    EXPECT_TRUE(
        plan_import(csv_plan(header() + conv(1),
                             "system,repeater,tx_mhz,rx_mhz\n1,1,451.0,456.0\n3,1,452.0,457.0\n"),
                    report, p));
    EXPECT_EQ(messages(report),
              "note: systems.csv:3: system 2 not given: kept empty, in use (systems are in use "
              "from 1 up)\n"
              "warning: systems.csv:3:1: no channel is trunked, so the data file keeps none of "
              "the systems\n");
    // The run counts from 1 up to the last system given, with the empty system 2 in it, so it is 3
    // and not 2. The warning is about what the data file keeps; the personality in memory still
    // holds the systems.
    EXPECT_EQ(used_system_run(p), 3);
}

}  // namespace
