// How a message quotes what a file holds: whole characters, and nothing a
// terminal would act on.
#include "files/plan_report.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PlanReport, QuotedTextIsWholeCharactersAndNothingATerminalActsOn) {
    // Bytes that are escaped appear as \x and two hex digits each. U+009B is well-formed UTF-8 (C2
    // 9B) but is still escaped, because a terminal may take it as the start of a control sequence.
    const struct {
        const char* what;
        // The limit counts characters, not bytes: 39 x and two é are 41 characters, so the first é
        // is kept whole, making 41 bytes, and dots replace the second.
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(plan_quoted(c.text), c.quoted);
    }
}

}  // namespace
