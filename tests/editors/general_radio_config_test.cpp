/*
 * Drives the radio configuration form with scripted keys and checks the personality record, the
 * screen and the help line afterwards. A script is queued whole, then gen_rad_config consumes it
 * until ESC; a script without ESC runs dry and throws, which is how a test looks at the form in
 * the middle of an entry. The form works on a screen that draw_radio_config_screen has already
 * drawn, so each run draws first. Direct calls to gen_rad_state_mach cover the moves between
 * fields without any screen.
 */
#include "editors/general_radio_config.h"

#include <string>
#include <vector>

#include "encoding/personality.h"
#include "support/console_fixture.h"
#include "ui/keys.h"
#include "ui/text_functions.h"

namespace {

class general_radio_config : public console_test {
  protected:
    // Fresh for each test but shared by the cases of a loop, so a loop whose cases depend on the
    // old value sets it again before each run.
    personality p;
};

constexpr const char* form_prompt =
    "Type a Carriage Return (CR) to edit this field, ESC to return to main menu";

// Draws the form and runs it on the keys; ESC ends every script.
void run_form(scripted_backend& backend, personality& p, const std::vector<int>& script) {
    static unsigned char screen[screen_buffer_size];
    draw_radio_config_screen(p, screen);
    for (int k : script) backend.push_keys({k});
    backend.push_keys({key_esc});
    EXPECT_EQ(gen_rad_config(p), 0);
}

// Builds the keys for one entry: Down as often as needed from the first field, CR to open the
// field, then the typed text. The text must bring its own closing \r; without it the entry is
// still open when the next key arrives.
std::vector<int> edit(int downs, const std::string& typed) {
    std::vector<int> s(downs, key_down);
    s.push_back(key_cr);
    s.insert(s.end(), typed.begin(), typed.end());
    return s;
}

TEST_F(general_radio_config, DrawShowsTheValuesAndIsSaved) {
    unsigned char saved[screen_buffer_size];
    p.time_out_time = 30;
    // 38 steps of 0.131 s make 4.978 s, which the form shows rounded to one decimal as 5.0.
    p.scan_dwell_time = 4.978f;
    p.en_chan_mon = 0;
    EXPECT_EQ(draw_radio_config_screen(p, saved), 0);
    // The labels are the golden screen radio_configuration.
    const struct {
        int col, row;
        const char* text;
    } expected[] = {{30, 6, "30 Sec."}, {30, 7, "5.0  Sec."}, {30, 8, "0"}};
    for (const auto& e : expected) EXPECT_TRUE(shows(e.col, e.row, e.text, blue, light_grey));
    text_info ti;
    console::get_text_info(&ti);
    EXPECT_EQ(ti.attribute, attr_of(blue, light_grey));
    EXPECT_EQ(ti.winright, 80);
    EXPECT_EQ(ti.winbottom, 25);
    unsigned char now[screen_buffer_size];
    // Both arrays start uninitialized, so only the first screen_save_bytes are compared. Equality
    // means the form took its copy after the values were drawn, not before.
    save_whole_screen(now);
    EXPECT_EQ(std::vector<unsigned char>(saved, saved + screen_save_bytes),
              std::vector<unsigned char>(now, now + screen_save_bytes));
}

// Entries go to the nearest ten with halves upward: 45 gives 50, 44 gives 40, 4 gives 0. The limit
// applies to the typed number, so 61 is refused and the old 20 stays, as it does for an empty
// entry. The blank in "0 " proves that the second digit of the old 20 was overwritten.
TEST_F(general_radio_config, TimeOutMovedToTensAndShown) {
    const struct {
        const char* typed;
        int stored;
        const char* shown;
    } cases[] = {
        {"45\r", 50, "50"}, {"44\r", 40, "40"}, {"0\r", 0, "0 "},   {"60\r", 60, "60"},
        {"5\r", 10, "10"},  {"4\r", 0, "0 "},   {"61\r", 20, "20"}, {"\r", 20, "20"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        p.time_out_time = 20;
        run_form(backend, p, edit(0, c.typed));
        EXPECT_EQ(p.time_out_time, c.stored);
        EXPECT_TRUE(shows(30, 6, c.shown, blue, light_grey));
        EXPECT_EQ(help_line(), form_prompt);
    }
}

// Typing 5 gives 5 / 0.131 = 38.2, so 38 steps or 4.978 s are stored. The old value 2.0 is not on
// a step itself, which shows that a refused entry leaves the setting unrounded.
TEST_F(general_radio_config, ScanDwellMovedToStepsAndShownLeftAligned) {
    const struct {
        const char* typed;
        float stored;
        const char* shown;
    } cases[] = {
        {"5\r", static_cast<float>(38 * 0.131), "5.0 "},  // moved: left-aligned
        {"0\r", 0.0f, " 0.0"},                            // on a step: as typed
        // refused: the old value, as the entry routine shows it
        {"10.5\r", 2.0f, " 2.0"},
        {"11\r", 2.0f, " 2.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        p.scan_dwell_time = 2.0f;
        run_form(backend, p, edit(1, c.typed));
        EXPECT_FLOAT_EQ(p.scan_dwell_time, c.stored);
        EXPECT_TRUE(shows(30, 7, c.shown, blue, light_grey));
    }
}

// The setting starts at 1, so the 1 expected after "2\r" is the old value kept. "10" has no CR:
// the second digit abandons the one-digit entry, and the ESC that follows leaves the form.
TEST_F(general_radio_config, ChannelMonitoringTakesOnlyZeroOrOne) {
    const struct {
        const char* typed;
        int stored;
    } cases[] = {{"0\r", 0}, {"1\r", 1}, {"2\r", 1}, {"10", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        p.en_chan_mon = 1;
        run_form(backend, p, edit(2, c.typed));
        EXPECT_EQ(p.en_chan_mon, c.stored);
    }
}

TEST_F(general_radio_config, PromptsOfTheFields) {
    const struct {
        int downs;
        const char* prompt;
    } cases[] = {{0, "Enter number between 0 and 60 followed by a CR"},
                 {1, "Enter number between 0 and 10 followed by a CR"},
                 {2, "Enter 0 to disable or 1 to enable followed by a CR"}};
    for (const auto& c : cases) {
        unsigned char screen[screen_buffer_size];
        draw_radio_config_screen(p, screen);
        for (int i = 0; i < c.downs; ++i) keys({key_down});
        keys({key_cr});
        // The script ends inside the field entry, with its prompt showing.
        EXPECT_THROW(gen_rad_config(p), script_exhausted);
        EXPECT_EQ(help_line(), c.prompt);
    }
}

// The last two scripts press an arrow straight after an edit, while the state is still the field's
// _mod state; the arrow must move on from there just as from the plain state.
TEST_F(general_radio_config, ArrowsWrapAndCrReopensTheEditedField) {
    const struct {
        std::vector<int> script;
        int col, row;
    } cases[] = {
        {{}, 30, 6},
        {{key_down}, 30, 7},
        {{key_up}, 30, 8},
        {{key_down, key_down, key_down}, 30, 6},
        {{key_down, key_down, key_cr, '0', key_cr, key_down}, 30, 6},
        {{key_cr, '3', '0', key_cr, key_up}, 30, 8},
    };
    for (const auto& c : cases) {
        run_form(backend, p, c.script);
        EXPECT_EQ(console::where_x(), c.col);
        EXPECT_EQ(console::where_y(), c.row);
    }
    // CR straight after an edit opens the same field again.
    p.time_out_time = 60;
    // 45 is stored as 50, then 30 replaces it. If the second CR opened another field,
    // time_out_time would stay at 50.
    run_form(backend, p, {key_cr, '4', '5', key_cr, key_cr, '3', '0', key_cr});
    EXPECT_EQ(p.time_out_time, 30);
}

// A field has a plain state, with the cursor resting on it, and a _mod state for its entry. CR
// leads from the first to the second, and a key with no move of its own, such as Left, leads back.
TEST_F(general_radio_config, StateMachineIsSixStatesOnUpAndDown) {
    EXPECT_EQ(gen_rad_state_mach(tot, key_up), chan_mon);
    EXPECT_EQ(gen_rad_state_mach(chan_mon_mod, key_down), tot);
    EXPECT_EQ(gen_rad_state_mach(scan_dwell, key_cr), scan_dwell_mod);
    EXPECT_EQ(gen_rad_state_mach(scan_dwell_mod, key_left), scan_dwell);
}

}  // namespace
