// How a message quotes what a file holds: whole characters, and nothing a
// terminal would act on.
#include "plans/plan_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every row pairs raw input bytes with the exact expected text, outer quotes included. Whole
// printable UTF-8 characters pass unchanged, quote and backslash get a backslash, and a refused
// byte becomes a backslash, x and two capital hex digits, so the single byte 0x1B turns into four
// visible characters.
TEST(PlanReport, QuotedTextIsWholeCharactersAndNothingATerminalActsOn) {
    const struct {
        const char* what;
        std::string text;
        const char* quoted;
    } cases[] = {
        {"plain", "450,0125", "\"450,0125\""},
        {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
        {"escape sequence", "\x1b[2J", "\"\\x1B[2J\""},
        {"two-byte characters", "\xC3\xA9t\xC3\xA9", "\"\xC3\xA9t\xC3\xA9\""},
        {"a C1 control written in UTF-8",
         "a\xC2\x9B"
         "2J",
         "\"a\\xC2\\x9B2J\""},
        {"a byte no UTF-8 text holds", "M\xFCller", "\"M\\xFCller\""},
        {"a sequence cut short", "ab\xE2\x82", "\"ab\\xE2\\x82\""},
        {"an overlong form", "\xC0\xAF", "\"\\xC0\\xAF\""},
        {"40 characters", std::string(40, 'x'), "\"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\""},
        {"cut after 40 characters, never inside one", std::string(39, 'x') + "\xC3\xA9\xC3\xA9",
         "\"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\xC3\xA9...\""},
    };
    // The last two rows pin the limit, which counts characters and not bytes: 40 x's fit with no
    // ellipsis, while 39 x's and two é make 41 characters, so the first é is kept whole as the
    // 40th and "..." stands for the other.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(plan_quoted(c.text), c.quoted);
    }
}

}  // namespace

namespace {

// Renders messages in the order given, one line apiece, so a single string comparison checks
// wording, place and order together. An error has no mark and starts with its place.
std::string told(const std::vector<plan_message>& messages) {
    std::string text;
    for (const plan_message& m : messages) {
        const char* mark = m.severity == plan_severity::warning ? "warning: "
                           : m.severity == plan_severity::note  ? "note: "
                                                                : "";
        text += mark + plan_message_place(m) + ": " + m.text + "\n";
    }
    return text;
}

}  // namespace

// The same warning on several rows of one file is one line with the count
// and the first lines; errors, notes and another file's warnings are not
// merged, and a summary note comes after the file's other messages.
TEST(PlanReport, TheSameWarningOnManyRowsIsToldOnce) {
    const struct {
        const char* what;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*fill)(plan_report&);
        const char* expected;
    } cases[] = {
        {"one row is told as it is",
         [](plan_report& r) { r.warning("a.csv", 2, 7, "rToneFreq 141.3 moved to 141.4"); },
         "warning: a.csv:2:7: rToneFreq 141.3 moved to 141.4\n"},
        {"two rows show both lines",
         [](plan_report& r) {
             r.warning("a.csv", 3, 7, "rToneFreq 141.3 moved to 141.4");
             r.warning("a.csv", 2, 7, "rToneFreq 141.3 moved to 141.4");
         },
         "warning: a.csv: rToneFreq 141.3 moved to 141.4 on 2 rows: lines 2, 3\n"},
        {"many rows show the first three",
         [](plan_report& r) {
             for (int line : {2, 3, 5, 8, 9})
                 r.warning("a.csv", line, 7, "rToneFreq 141.3 moved to 141.4");
             r.warning("a.csv", 4, 8, "cToneFreq 151.4 moved to 151.3");
         },
         "warning: a.csv: rToneFreq 141.3 moved to 141.4 on 5 rows: lines 2, 3, 5, ...\n"
         "warning: a.csv:4:8: cToneFreq 151.4 moved to 151.3\n"},
        {"errors and other files stay apart",
         [](plan_report& r) {
             r.error("a.csv", 2, 3, "Frequency: empty");
             r.error("a.csv", 3, 3, "Frequency: empty");
             r.warning("a.csv", 2, 4, "x moved to y");
             r.warning("b.csv", 2, 4, "x moved to y");
         },
         "a.csv:2:3: Frequency: empty\n"
         "warning: a.csv:2:4: x moved to y\n"
         "a.csv:3:3: Frequency: empty\n"
         "warning: b.csv:2:4: x moved to y\n"},
        {"a closing note comes last",
         [](plan_report& r) {
             r.closing_note("a.csv", "took 1 of 2 rows");
             r.warning("a.csv", 3, 0, "Location 2: skipped: Duplex off");
             r.note("a.csv", 0, 0, "columns ignored: Name");
         },
         "note: a.csv: columns ignored: Name\n"
         "warning: a.csv:3: Location 2: skipped: Duplex off\n"
         "note: a.csv: took 1 of 2 rows\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new report per case keeps one row's messages out of the next.
        plan_report report;
        c.fill(report);
        EXPECT_EQ(told(plan_messages_summarised(report)), c.expected);
    }
}
