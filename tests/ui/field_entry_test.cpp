/*
 * Feeds scripted keys to the field entry functions and checks the returned code, the stored value,
 * the cells on the screen and the state of the console afterwards. In the table tests prepare()
 * shows the old value and queues the keys with a sentinel behind them, the entry runs, and
 * left_as_found() expects the sentinel alone to be left. A final read_char() then takes it away,
 * so that the next case starts with an empty queue. An abandoned entry returns -1 and must leave
 * both the old value and its display in place.
 */
#include "ui/field_entry.h"

#include <clocale>
#include <string>
#include <vector>

#include "support/console_fixture.h"
#include "ui/keys.h"

namespace {

// The field sits inside a window, at window position (10, 4), so absolute
// (14, 6); the caller writes blue on cyan, the field is typed white on black.
constexpr int win_left = 5, win_top = 3;
constexpr int field_x = 10, field_y = 4;
// Both positions count from 1, hence the - 1: 5 + 10 - 1 = 14 and 3 + 4 - 1 = 6.
constexpr int abs_x = win_left + field_x - 1, abs_y = win_top + field_y - 1;
constexpr int sentinel = '#';  // a key after the script, never read by a finished entry

class field_entry_test : public console_test {
  protected:
    void SetUp() override {
        console_test::SetUp();
        // The window does not start at the screen's corner, so an entry that mixed up window and
        // screen positions would write to the wrong cells and fail.
        console::window(win_left, win_top, 70, 20);
        console::set_text_color(blue);
        console::set_background(cyan);
    }

    // Shows the current value as a caller does and scripts the keys.
    void prepare(const std::string& shown, const std::vector<int>& script) {
        console::goto_xy(field_x, field_y);
        console::write_text(shown.c_str());
        // The entry functions are given no position: they start where the cursor stands, so it has
        // to go back to the first cell.
        console::goto_xy(field_x, field_y);
        for (int k : script) backend.push_keys({k});
        keys({sentinel});
    }

    // After any entry: caller's attribute, cursor on the field, window kept,
    // and every scripted key read up to the sentinel.
    ::testing::AssertionResult left_as_found() {
        text_info ti;
        console::get_text_info(&ti);
        if (ti.attribute != attr_of(blue, cyan))
            return ::testing::AssertionFailure() << "attribute 0x" << std::hex << +ti.attribute;
        // The plus turns a character-sized member into an int, so that it prints as a number.
        if (ti.curx != field_x || ti.cury != field_y)
            return ::testing::AssertionFailure() << "cursor at " << +ti.curx << "," << +ti.cury;
        if (ti.winleft != win_left || ti.wintop != win_top || ti.winright != 70 ||
            ti.winbottom != 20)
            return ::testing::AssertionFailure() << "window changed";
        // More than one key left means that the entry stopped too early, none that it read on past
        // its end and took the sentinel.
        if (backend.keys_left() != 1)
            return ::testing::AssertionFailure() << backend.keys_left() << " keys left";
        return ::testing::AssertionSuccess();
    }
};

// Keys are ints, so that function keys fit beside characters: "45\r" becomes 52, 53, 13.
std::vector<int> text(const std::string& s) {
    return {s.begin(), s.end()};
}

// The result is the typed number itself or -1 for an abandoned entry. The limits in the table
// start at 0 or 1, so the two cannot be confused.
struct int_case {
    const char* name;
    int width, lo, hi;
    std::vector<int> script;
    int result;
    const char* shown;  // the field's cells afterwards, width wide
};

TEST_F(field_entry_test, IntegerField) {
    // A script without CR or ESC at its end is one whose last key must end the entry by itself,
    // such as the third digit in a width of two. The number 65581 is there because it would wrap
    // to 45 in 16 bits and pass the limits; nineteen nines exceed the largest signed 64-bit
    // number.
    const int_case cases[] = {
        {"within limits", 2, 0, 60, text("45\r"), 45, "45"},
        {"above the limit", 2, 0, 60, text("75\r"), -1, "30"},
        {"third digit in a width of two", 2, 0, 60, text("123"), -1, "30"},
        {"CR alone", 2, 0, 60, text("\r"), -1, "30"},
        {"ESC", 2, 0, 60, {'4', key_esc}, -1, "30"},
        {"a letter", 2, 0, 60, text("4a"), -1, "30"},
        {"leading zero", 2, 0, 60, text("07\r"), 7, "7 "},
        {"zero", 2, 0, 60, text("0\r"), 0, "0 "},
        {"upper limit", 2, 0, 60, text("60\r"), 60, "60"},
        {"below the lower limit", 1, 1, 4, text("0\r"), -1, "30"},
        {"a function key", 2, 0, 60, {'4', key_f1}, -1, "30"},
        {"an arrow first", 2, 0, 60, {key_down}, -1, "30"},
        {"a point", 2, 0, 60, text("4."), -1, "30"},
        {"no 16-bit wrap", 5, 0, 60, text("65581\r"), -1, "30   "},
        {"wider than 64 bits", 19, 0, 60, text("9999999999999999999\r"), -1, "30                 "},
        {"five digits in range", 5, 0, 19800, text("19800\r"), 19800, "19800"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prepare("30", c.script);
        // The 30 is the current value, which an abandoned entry shows again from the left, with
        // blanks up to the width: "30" and three blanks in a width of five.
        EXPECT_EQ(update_int_field(c.width, 30, white, black, c.lo, c.hi), c.result);
        EXPECT_TRUE(shows(abs_x, abs_y, c.shown, blue, cyan));
        EXPECT_TRUE(left_as_found());
        read_char();
    }
}

struct char_case {
    const char* name;
    std::vector<int> script;
    int result;
    const char* stored;  // new_value afterwards
};

TEST_F(field_entry_test, CharacterField) {
    // In the abandoned cases the old U must survive, even when a good letter came before the key
    // that ended the entry.
    const char_case cases[] = {
        {"lower case made upper", text("c\r"), 'C', "C"},
        {"upper case", text("T\r"), 'T', "T"},
        {"a digit", text("7\r"), '7', "7"},
        {"a second character", text("ct"), -1, "U"},
        {"an arrow", {key_right}, -1, "U"},
        {"a function key after a letter", {'c', key_f4}, -1, "U"},
        {"CR alone", text("\r"), -1, "U"},
        {"ESC", {key_esc}, -1, "U"},
        {"a code above 127", {130}, -1, "U"},
        {"a Tab, kept as one character", text("\t\r"), '\t', "\t"},
        {"a Tab and a letter", text("\tc"), -1, "U"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With old and new value in the same memory, storing a letter before the CR would destroy
        // the U that an abandoned entry has to bring back.
        char value[2] = "U";  // the caller passes one buffer for both
        // A label right of the field, which the entry never touches.
        console::goto_xy(field_x + 1, field_y);
        console::write_text("Label");
        prepare("U", c.script);
        EXPECT_EQ(update_char_field(value, value, white, black), c.result);
        EXPECT_STREQ(value, c.stored);
        EXPECT_TRUE(shows(abs_x, abs_y, c.stored, blue, cyan));
        // Catches a Tab expanded into blanks, or a second character echoed past the one cell.
        EXPECT_TRUE(shows(abs_x + 1, abs_y, "Label", blue, cyan));
        EXPECT_TRUE(left_as_found());
        read_char();
    }
}

struct float_case {
    const char* name;
    std::vector<int> script;
    int result;
    float stored;  // result argument afterwards; -7 means not written
    const char* shown;
};

TEST_F(field_entry_test, FloatFieldWithLimits) {
    // The width is 4 and the limits 0 to 10 are themselves allowed. Accepted numbers are shown
    // again through "%4.1f", so ".5" comes back as " 0.5".
    const float_case cases[] = {
        {"within limits", text("2.5\r"), 0, 2.5f, " 2.5"},
        {"above the limit", text("11\r"), -1, -7.0f, " 5.0"},
        {"upper limit", text("10\r"), 0, 10.0f, "10.0"},
        {"leading point", text(".5\r"), 0, 0.5f, " 0.5"},
        {"trailing point", text("3.\r"), 0, 3.0f, " 3.0"},
        {"only points", text("..\r"), -1, -7.0f, " 5.0"},
        {"one point", text(".\r"), -1, -7.0f, " 5.0"},
        {"two points", text("1..2\r"), -1, -7.0f, " 5.0"},
        {"points before a digit", text("..5\r"), -1, -7.0f, " 5.0"},
        {"a decimal comma", text("2,"), -1, -7.0f, " 5.0"},
        {"fifth key in a width of four", text("2.555"), -1, -7.0f, " 5.0"},
        {"a function key", {'2', key_f2}, -1, -7.0f, " 5.0"},
        {"CR alone", text("\r"), -1, -7.0f, " 5.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A value outside the limits, so that it can only remain if the entry wrote nothing.
        float result = -7.0f;
        prepare(" 5.0", c.script);
        EXPECT_EQ(update_float_field(&result, 5.0f, white, black, 4, "%4.1f", 0.0f, 10.0f),
                  c.result);
        EXPECT_EQ(result, c.stored);
        EXPECT_TRUE(shows(abs_x, abs_y, c.shown, blue, cyan));
        EXPECT_TRUE(left_as_found());
        read_char();
    }
}

TEST_F(field_entry_test, NoTypedTextReachesTheConversionFault) {
    // Every text of up to four digits and points: either a number or
    // abandoned, never the internal error that would end the program.
    const char alphabet[] = {'0', '9', '.'};
    for (int len = 1; len <= 4; ++len) {
        // There are 3 to the power len texts of each length, 3 + 9 + 27 + 81 = 120 in all.
        int combos = 1;
        for (int i = 0; i < len; ++i) combos *= 3;
        for (int n = 0; n < combos; ++n) {
            std::string t;
            // Reads n as a number in base 3, lowest digit first: for len 2, n = 5 gives 2 and then
            // 1, the text ".9".
            for (int i = 0, m = n; i < len; ++i, m /= 3) t.push_back(alphabet[m % 3]);
            // A number needs a digit and at most one point. Without a point both searches return
            // npos, so the comparison holds as well.
            bool number = t.find_first_of("09") != std::string::npos && t.find('.') == t.rfind('.');
            float result = -1.0f;
            console::goto_xy(field_x, field_y);
            type(t + "\r");
            // No text is longer than the width of 4 and none exceeds 9999, so neither the width
            // nor the upper limit can cause a refusal here.
            int r = update_float_field(&result, 5.0f, white, black, 4, "%4.1f", 0.0f, 9999.0f);
            EXPECT_EQ(r, number ? 0 : -1) << t;
        }
    }
}

TEST_F(field_entry_test, FloatReadWithAPointWhateverTheLocale) {
    // Which locales are installed, and how their names are spelled, varies between systems; the
    // first that can be set is used.
    const char* comma_locales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8"};
    const char* set = nullptr;
    for (const char* l : comma_locales)
        if ((set = std::setlocale(LC_NUMERIC, l)) != nullptr) break;
    if (set == nullptr) GTEST_SKIP() << "no locale with a decimal comma installed";
    float result = 0.0f;
    prepare("0", text("2.5\r"));
    int r = update_float_field(&result, 0.0f, white, black, 4, "%4.1f", 0.0f, 10.0f);
    // The locale belongs to the whole process, so it is put back before anything is checked; later
    // tests would otherwise run with a decimal comma.
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(r, 0);
    EXPECT_EQ(result, 2.5f);
}

// Checks as the radio's encoders give them: steps of 0.5, a band that
// refuses, and a frequency-like check where 0 means not set.
int round_to_half(float* v) {
    // The cast cuts off the fraction, so the added 0.5 rounds to the nearest step for values from
    // 0 up: 2.3 gives 5.1, then 5, then 2.5.
    float r = static_cast<float>(static_cast<int>(*v * 2.0f + 0.5f)) / 2.0f;
    if (r == *v) return 0;
    *v = r;
    return 1;
}
int refuse(float*) {
    return 2;
}
// A second refusing code shows that the check's own number is returned, not a fixed one.
int other_refusal(float*) {
    return 3;
}
int band_or_unset(float* v) {
    return (*v == 0.0f || (*v >= 450.0f && *v <= 470.0f)) ? 0 : 2;
}

struct checked_case {
    const char* name;
    check_function check;
    std::vector<int> script;
    int result;
    float value;  // current value afterwards
    const char* shown;
};

TEST_F(field_entry_test, CheckedFloatField) {
    // Codes 0 and 1 accept the value as the check left it; with 2, 3 or -1 the old 460 stays and
    // is shown again.
    const checked_case cases[] = {
        {"rounded by the check", round_to_half, text("2.3\r"), 1, 2.5f, "  2.5000"},
        {"accepted unchanged", round_to_half, text("2.5\r"), 0, 2.5f, "  2.5000"},
        {"refused", refuse, text("2.3\r"), 2, 460.0f, "460.0000"},
        {"refused with another code", other_refusal, text("2.3\r"), 3, 460.0f, "460.0000"},
        {"zero is not set", band_or_unset, text("0\r"), 0, 0.0f, "  0.0000"},
        {"in the band", band_or_unset, text("450.0125\r"), 0, 450.0125f, "450.0125"},
        {"only points", band_or_unset, text("...\r"), -1, 460.0f, "460.0000"},
        {"a function key", band_or_unset, {'4', key_f3}, -1, 460.0f, "460.0000"},
        {"ESC", band_or_unset, {key_esc}, -1, 460.0f, "460.0000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        float value = 460.0f;
        prepare("460.0000", c.script);
        EXPECT_EQ(new_update_float_field(&value, white, black, 8, "%8.4f", c.check), c.result);
        // Compared exactly: the typed text has to convert to the very float that the table's
        // literal gives.
        EXPECT_EQ(value, c.value);
        EXPECT_TRUE(shows(abs_x, abs_y, c.shown, blue, cyan));
        EXPECT_TRUE(left_as_found());
        read_char();
    }
}

// The field's eight cells when the check is called, before the result is shown.
std::string seen_text;
std::vector<int> seen_attrs;
// The check receives nothing but the value, so it leaves what it sees in the two globals.
// Returning 0 accepts the number and lets the entry go on to show it.
int snapshot(float*) {
    seen_text.clear();
    seen_attrs.clear();
    for (int c = abs_x; c < abs_x + 8; ++c) {
        seen_text.push_back(static_cast<char>(console::cell_at(c, abs_y).ch));
        seen_attrs.push_back(console::cell_at(c, abs_y).attr);
    }
    return 0;
}

TEST_F(field_entry_test, TypedOverABlankedFieldInTheEditingColours) {
    float value = 460.0f;
    prepare("460.0000", text("45\r"));
    EXPECT_EQ(new_update_float_field(&value, white, black, 8, "%8.4f", snapshot), 0);
    // The cells not typed in hold character 0, not blanks. The length 8 is needed because a string
    // made from the literal alone would end at the first zero.
    EXPECT_EQ(seen_text, std::string("45\0\0\0\0\0\0", 8));
    // All eight cells carry the editing colours, not just the two typed in; the next check finds
    // the caller's colours back.
    EXPECT_EQ(seen_attrs, std::vector<int>(8, attr_of(white, black)));
    EXPECT_TRUE(shows(abs_x, abs_y, " 45.0000", blue, cyan));
}

}  // namespace
