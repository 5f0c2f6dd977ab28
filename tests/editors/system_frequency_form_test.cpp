/*
 * Checks the system frequency form one step at a time, calling its state machine and its state
 * handler directly instead of running a whole form. States are numbered in pairs: an even value
 * rests on a field, the odd value after it is that field's entry, and the fields run system
 * number, 1T, 1R, 2T and so on to 24R. process_sys_freq_state returns 0 for a handled state, -1
 * for one outside the form, and the typed number when a system number is accepted. Keys for an
 * entry must be queued before its handler is called.
 */
#include "editors/system_frequency_form.h"

#include <cstdio>
#include <string>
#include <vector>

#include "encoding/personality.h"
#include "support/console_fixture.h"
#include "ui/keys.h"
#include "ui/text_functions.h"

namespace {

using system_frequency_form = console_test;

// Where the value of repeater n's T (rx false) or R field is.
struct place {
    int value_col, row;
};
// Repeaters stand five to a group, with two rows each from row 7, T above R. For 15R, g = 14 / 5 =
// 2 and j = 4, giving column 39 and row 7 + 8 + 1 = 16. The last group holds only 21 to 24. n must
// be 1 to 24, or the column lookup leaves its array.
place place_of(int n, bool rx) {
    const int value_cols[] = {8, 23, 39, 54, 69};
    const int g = (n - 1) / 5, j = (n - 1) % 5;
    return {value_cols[g], 7 + 2 * j + (rx ? 1 : 0)};
}

// Eight columns with four decimals, so a cleared field is "  0.0000" and is checked with its
// leading blanks.
std::string shown(float mhz) {
    char text[16];
    std::snprintf(text, sizeof text, "%8.4f", static_cast<double>(mhz));
    return text;
}

// The labels in their groups are the golden screen system_frequencies.
TEST_F(system_frequency_form, DrawKeepsTheCallersStateAndSavesTheScreen) {
    console::window(10, 10, 60, 20);
    console::set_attribute(attr_of(white, green));
    console::goto_xy(3, 4);
    unsigned char saved[screen_buffer_size];
    EXPECT_EQ(draw_sys_freq_screen(saved), 0);
    // A cell takes two bytes with the character first. Row 7, column 5 is cell 6 * 80 + 4 = 484,
    // so the byte is at 968.
    EXPECT_EQ(saved[((7 - 1) * screen_cols + 4) * 2], '1');  // the copy holds "1T"
    text_info ti;
    console::get_text_info(&ti);
    EXPECT_EQ(ti.attribute, attr_of(white, green));
    EXPECT_EQ(ti.winleft, 10);
    EXPECT_EQ(ti.winbottom, 20);
    EXPECT_EQ(ti.curx, 3);
    EXPECT_EQ(ti.cury, 4);
}

TEST_F(system_frequency_form, ValuesShownBlueOnCyanBesideTheirLabels) {
    unsigned char saved[screen_buffer_size];
    draw_sys_freq_screen(saved);
    sys_freq s{};
    for (int n = 1; n <= num_repeaters; ++n) {
        // Each of the 48 frequencies gets its own value, from 450.0125 for 1T to 455.3 for 24R, so
        // a value drawn in another field's place cannot pass.
        sys_tx(s, n) = 450.0f + static_cast<float>(n) * 0.0125f;
        sys_rx(s, n) = 455.0f + static_cast<float>(n) * 0.0125f;
    }
    // The labels are already on the screen at this point, and the values have to land beside them.
    draw_sys_freq_values(42, s);
    EXPECT_TRUE(shows(40, 4, "42", blue, cyan));
    for (int n = 1; n <= num_repeaters; ++n) {
        EXPECT_TRUE(shows(place_of(n, false).value_col, place_of(n, false).row, shown(sys_tx(s, n)),
                          blue, cyan));
        EXPECT_TRUE(shows(place_of(n, true).value_col, place_of(n, true).row, shown(sys_rx(s, n)),
                          blue, cyan));
    }
}

TEST_F(system_frequency_form, UpAndDownWalkAllFortyNineFieldsAndWrap) {
    EXPECT_EQ(sys_freq_state_mach(sys_num, key_up), r24);
    EXPECT_EQ(sys_freq_state_mach(r24, key_down), sys_num);
    // Up and Down treat an entry state like its plain state, so leaving a field straight after an
    // edit takes a single key.
    EXPECT_EQ(sys_freq_state_mach(sys_num_mod, key_up), r24);
    EXPECT_EQ(sys_freq_state_mach(r24_mod, key_down), sys_num);
    EXPECT_EQ(sys_freq_state_mach(t1, key_cr), t1_mod);
    EXPECT_EQ(sys_freq_state_mach(t1_mod, key_cr), t1_mod);
    EXPECT_EQ(sys_freq_state_mach(t1_mod, 'x'), t1);
    // A key with no meaning leaves a plain state where it is.
    EXPECT_EQ(sys_freq_state_mach(r1, 'x'), r1);
    EXPECT_EQ(sys_freq_state_mach(t13_mod, key_up), r12);
    // Down from the system number visits 1T, 1R, 2T ... 24R in turn.
    sys_freq_state_var s = sys_num;
    for (int k = 1; k <= 48; ++k) {
        s = sys_freq_state_mach(s, key_down);
        // Checks the numbering as well as the order: k = 1 must give 2 for 1T and k = 48 must give
        // 96 for 24R. The index arithmetic in the entry test relies on this.
        EXPECT_EQ(s, 2 * k);
    }
}

TEST_F(system_frequency_form, DisplayStatesPutTheCursorOnTheirValue) {
    sys_freq s{};
    const struct {
        sys_freq_state_var state;
        int col, row;
    } cases[] = {{sys_num, 40, 4}, {t1, 8, 7},    {r1, 8, 8},   {t5, 8, 15},
                 {t6, 23, 7},      {r15, 39, 16}, {t16, 54, 7}, {r24, 69, 14}};
    for (const auto& c : cases) {
        EXPECT_EQ(process_sys_freq_state(c.state, 1, &s), 0);
        EXPECT_EQ(console::where_x(), c.col) << c.state;
        EXPECT_EQ(console::where_y(), c.row) << c.state;
    }
}

TEST_F(system_frequency_form, StatesOutsideTheFormAreRefused) {
    sys_freq s{};
    // 24R is 96 and its entry 97, so 98 is the first value past the form.
    EXPECT_EQ(process_sys_freq_state(static_cast<sys_freq_state_var>(98), 1, &s), -1);
    EXPECT_EQ(process_sys_freq_state(static_cast<sys_freq_state_var>(-1), 1, &s), -1);
}

// An entry beeps when the typed number is not what ends up stored: 450.005 is moved to 450.0, and
// 600 or an empty entry leaves the old 460.0. Zero is taken silently, as it clears the field.
TEST_F(system_frequency_form, FrequencyEntriesAndTheirBeep) {
    const struct {
        sys_freq_state_var state;
        const char* typed;
        float stored;
        bool beeps;
        const char* prompt;
    } cases[] = {
        {t1_mod, "450.0125\r", 450.0125f, false, "Enter TX frequency in MHz followed by a CR"},
        {r1_mod, "455.0125\r", 455.0125f, false, "Enter RX frequency in MHz followed by a CR"},
        {t7_mod, "450.005\r", 450.0f, true, "Enter TX frequency in MHz followed by a CR"},
        {r24_mod, "600\r", 460.0f, true, "Enter RX frequency in MHz followed by a CR"},  // refused
        {t2_mod, "0\r", 0.0f, false, "Enter TX frequency in MHz followed by a CR"},      // cleared
        {r3_mod, "\r", 460.0f, true, "Enter RX frequency in MHz followed by a CR"},  // abandoned
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        sys_freq s{};
        // Turns an entry state into the index for sys_freq_at. For 7T the plain state is 26 and
        // the entry 27, and 27 / 2 - 1 = 12; for 24R it is 97 / 2 - 1 = 47.
        const int k = c.state / 2 - 1;
        // Only the tested field starts at 460.0, so an old value kept can be told from a cleared
        // one, and a write to a neighbor shows against its zero.
        sys_freq_at(s, k) = 460.0f;
        clock.tones.clear();
        // The plain state comes first, as it does in the form, and puts the cursor on the field
        // before the entry begins.
        process_sys_freq_state(static_cast<sys_freq_state_var>(c.state - 1), 1, &s);
        type(c.typed);
        EXPECT_EQ(process_sys_freq_state(c.state, 1, &s), 0);
        EXPECT_FLOAT_EQ(sys_freq_at(s, k), c.stored);
        EXPECT_EQ(help_line(), c.prompt);
        // Even indexes are T and odd ones R, two to a repeater: 12 gives repeater 7 T, 47 gives
        // repeater 24 R.
        const int n = k / 2 + 1;
        const place p = place_of(n, k % 2 == 1);
        EXPECT_TRUE(shows(p.value_col, p.row, shown(c.stored), blue, cyan));
        const std::vector<recorded_tone> beep{{1000, 500}};
        EXPECT_EQ(clock.tones, c.beeps ? beep : std::vector<recorded_tone>{});
        for (int other = 0; other < 48; ++other)
            if (other != k) {
                EXPECT_EQ(sys_freq_at(s, other), 0.0f) << other;
            }
    }
}

// The result is the accepted number, or 0 when there is none, so 0 can never be chosen as a
// system. "100" ends at its third digit and "x" at once, both without a CR.
TEST_F(system_frequency_form, SystemNumberEntry) {
    const struct {
        const char* typed;
        int result;
    } cases[] = {{"7\r", 7}, {"99\r", 99}, {"0\r", 0}, {"100", 0}, {"\r", 0}, {"x", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        sys_freq s{};
        process_sys_freq_state(sys_num, 12, &s);
        type(c.typed);
        EXPECT_EQ(process_sys_freq_state(sys_num_mod, 12, &s), c.result);
        EXPECT_EQ(help_line(), "Enter system number to edit");
        // Unlike a refused frequency, a refused system number makes no sound.
        EXPECT_TRUE(clock.tones.empty());
        if (c.result == 0) {
            // Without an accepted number the form stays on system 12, so the typed digits must be
            // replaced by 12 again.
            EXPECT_TRUE(shows(40, 4, "12", blue, cyan));
        }
    }
}

}  // namespace
