/*
 * Runs the internal parameters screen on scripted keys and checks that times typed in milliseconds
 * are stored as whole steps, shown as the time those steps really make, and announced by a beep
 * when the two differ. edit_hidden_param draws the screen, edits the record and puts the caller's
 * console state back on ESC. Tests that need the cursor or prompt of an open screen therefore let
 * the keys run out and catch script_exhausted. The fixture's clock records the tones, and one test
 * swaps in a clock that also reads the screen.
 */
#include "editors/internal_parameters.h"

#include <string>
#include <vector>

#include "encoding/personality.h"
#include "support/console_fixture.h"
#include "ui/keys.h"

namespace {

class internal_parameters : public console_test {
  protected:
    personality p;
};

constexpr const char* screen_prompt = "Type a carriage return (CR) to edit this field";

// Runs the screen on the keys; ESC ends every script.
void run_screen(scripted_backend& backend, personality& p, const std::vector<int>& script) {
    for (int k : script) backend.push_keys({k});
    backend.push_keys({key_esc});
    EXPECT_EQ(edit_hidden_param(p), 0);
}

// The first field is open after zero Downs, so downs is also the field's index from the top: 0 PLL
// lock, 1 LTR scan, 2 handshake, 3 signal inversion.
std::vector<int> edit(int downs, const std::string& typed) {
    std::vector<int> s(downs, key_down);
    s.push_back(key_cr);
    s.insert(s.end(), typed.begin(), typed.end());
    return s;
}

// The times shown are the record's initial step counts multiplied out: 10 * 8 = 80, 5 * 131 = 655
// and 57 * 8 = 456. The window, colors and cursor set up front differ from the screen's own, so a
// missed restore would show.
TEST_F(internal_parameters, ValuesAndConsoleStateAfterwards) {
    console::window(10, 10, 60, 20);
    console::set_text_color(white);
    console::set_background(green);
    console::goto_xy(4, 5);
    run_screen(backend, p, {});
    // The labels are the golden screen internal_parameters.
    const struct {
        int col, row;
        const char* text;
    } expected[] = {{35, 10, "80   ms"}, {35, 12, "655   ms"}, {35, 14, "456  ms"}, {35, 16, "0"}};
    for (const auto& e : expected) EXPECT_TRUE(shows(e.col, e.row, e.text, blue, light_grey));
    EXPECT_EQ(help_line(), screen_prompt);
    text_info ti;
    console::get_text_info(&ti);
    EXPECT_EQ(ti.attribute, attr_of(white, green));
    EXPECT_EQ(ti.winleft, 10);
    EXPECT_EQ(ti.winbottom, 20);
    EXPECT_EQ(ti.curx, 4);
    EXPECT_EQ(ti.cury, 5);
}

struct ms_case {
    int field;  // 0 PLL lock, 1 LTR scan, 2 handshake
    const char* typed;
    // The stored setting counts steps of 8 ms, or of 131 ms for the LTR scan, not milliseconds.
    int steps;
    const char* shown;
    // True only when an accepted entry had to be moved; refused and abandoned entries make no
    // tone.
    bool warned;
};

// Returns a reference into p, so p must outlive it. The table has the three time settings only,
// and field must be 0 to 2.
int& field_setting(personality& p, int field) {
    int personality::*settings[] = {&personality::pll_lock_time, &personality::ltr_scan_time,
                                     &personality::ltr_handshake};
    return p.*settings[field];
}

// Halves round up: 100 / 8 = 12.5 becomes 13 steps, shown as 104, while 99 / 8 = 12.4 becomes 12,
// shown as 96. At the top, 2043 still rounds down to 255, but 2044 is 255.5 and would need step
// 256, so it is refused. For the LTR scan the typed limit is 19800, which gives 151 steps or 19781
// ms. The number is padded to four columns, five for the LTR scan, so a shorter value covers a
// longer one.
TEST_F(internal_parameters, MillisecondEntriesGoToTheNearestStep) {
    const ms_case cases[] = {
        {0, "100\r", 13, "104  ms", true},
        {0, "99\r", 12, "96   ms", true},
        {0, "96\r", 12, "96   ms", false},
        {0, "0\r", 0, "0    ms", false},
        {0, "2040\r", 255, "2040 ms", false},
        {0, "2043\r", 255, "2040 ms", true},
        // beyond what the image byte holds: refused, the old value stays
        {0, "2044\r", 10, "80   ms", false},
        {0, "3000\r", 10, "80   ms", false},
        {0, "9990\r", 10, "80   ms", false},
        {0, "12345", 10, "80   ms", false},
        {2, "100\r", 13, "104  ms", true},
        {2, "2044\r", 57, "456  ms", false},
        {1, "200\r", 2, "262   ms", true},
        {1, "196\r", 1, "131   ms", true},
        {1, "262\r", 2, "262   ms", false},
        {1, "19800\r", 151, "19781 ms", true},
        {1, "19801\r", 5, "655   ms", false},
        {1, "\r", 5, "655   ms", false},
    };
    const int rows[] = {10, 12, 14};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "field " << c.field << " " << c.typed);
        // Puts the initial 10, 5 and 57 steps back, which are the old values that the refused
        // cases expect to find.
        personality_clear(p);
        // The clock keeps adding to its list, so tones of the previous case would otherwise count
        // for this one.
        clock.tones.clear();
        run_screen(backend, p, edit(c.field, c.typed));
        EXPECT_EQ(field_setting(p, c.field), c.steps);
        EXPECT_TRUE(shows(35, rows[c.field], c.shown, blue, light_grey));
        const std::vector<recorded_tone> warning{{1000, 500}};
        EXPECT_EQ(clock.tones, c.warned ? warning : std::vector<recorded_tone>());
    }
}

// Notes what the help line says while a tone sounds.
class watching_clock : public virtual_timing {
  public:
    void sound(int hz) override {
        // The base class still has to record the tone; this override only adds the look at the
        // screen.
        virtual_timing::sound(hz);
        help_during_tone.push_back(console_row(25));
    }
    static std::string console_row(int row) {
        std::string s;
        for (int c = 1; c <= 80; ++c) {
            // A cell that was never written may hold 0, which is turned into a space so that it is
            // trimmed like one.
            unsigned char ch = console::cell_at(c, row).ch;
            s.push_back(ch == 0 ? ' ' : static_cast<char>(ch));
        }
        // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is an
        // empty string.
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }
    std::vector<std::string> help_during_tone;
};

TEST_F(internal_parameters, QuantizingShowsWhileTheBeepSounds) {
    watching_clock watch;
    timing::set_service(&watch);
    run_screen(backend, p, edit(0, "99\r"));
    // Comparing the whole vector also proves that exactly one tone sounded.
    EXPECT_EQ(watch.help_during_tone, std::vector<std::string>{"quantizing"});
    EXPECT_EQ(help_line(), screen_prompt);
    // watch is a local object, so the service must point back at the fixture's clock before it is
    // destroyed.
    timing::set_service(&clock);
}

TEST_F(internal_parameters, SignalInversionTakesZeroOrOne) {
    const struct {
        const char* typed;
        int stored;
    } cases[] = {{"1\r", 1}, {"2\r", 1}, {"0\r", 0}, {"01\r", 1}, {"\r", 1}};
    // Set once only: each case starts from what the one before it stored, so their order matters.
    // "2\r" is refused and leaves 1, "01\r" has to turn the 0 before it into 1, and the empty
    // entry then keeps that 1.
    p.ltr_inv = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        run_screen(backend, p, edit(3, c.typed));
        EXPECT_EQ(p.ltr_inv, c.stored);
        EXPECT_TRUE(shows(35, 16, std::to_string(c.stored), blue, light_grey));
    }
}

TEST_F(internal_parameters, PromptsOfTheFields) {
    const char* prompts[] = {
        "Enter the PLL lock time in ms. Values quantized to 8 ms steps",
        "Enter the LTR scan time in ms. Values quantized to 131 ms steps",
        "Enter the LTR handshake window in ms. Values quantized to 8 ms steps",
        "Enter 0 for no inversion, 1 to invert",
    };
    for (int field = 0; field < 4; ++field) {
        // Empty text leaves the keys at the Downs and the CR, so the entry is opened but never
        // answered.
        for (int k : edit(field, "")) keys({k});
        // The script ends inside the field entry, with its prompt showing.
        EXPECT_THROW(edit_hidden_param(p), script_exhausted);
        EXPECT_EQ(help_line(), prompts[field]);
    }
}

TEST_F(internal_parameters, ArrowsWrap) {
    const struct {
        std::vector<int> script;
        int row;
    } cases[] = {
        {{}, 10},
        {{key_up}, 16},
        {{key_down, key_down, key_down}, 16},
        {{key_up, key_down}, 10},
        {{key_down, key_cr, '0', key_cr, key_down}, 14},
        {{key_down, key_cr, '0', key_cr, 'x'}, 12},
    };
    for (const auto& c : cases) {
        // No ESC is added here, because a normal exit would put the caller's cursor back and hide
        // which field was current.
        for (int k : c.script) keys({k});
        // Stopped while waiting for the next key, the cursor on its field.
        EXPECT_THROW(edit_hidden_param(p), script_exhausted);
        EXPECT_EQ(console::where_x(), 35);
        EXPECT_EQ(console::where_y(), c.row);
    }
    EXPECT_EQ(hidden_rad_state_mach(pll_lock, key_up), ltr_sig_inv);
    EXPECT_EQ(hidden_rad_state_mach(ltr_sig_inv, key_down), pll_lock);
    EXPECT_EQ(hidden_rad_state_mach(ltr_sig_inv_mod, key_down), pll_lock);
    EXPECT_EQ(hidden_rad_state_mach(pll_lock_mod, key_up), ltr_sig_inv);
    EXPECT_EQ(hidden_rad_state_mach(ltr_scan_mod, 'x'), ltr_scan);
}

TEST_F(internal_parameters, UnrecognizedStateIsFatal) {
    // The call is expected to end the process, so EXPECT_EXIT runs it in a child process and
    // checks for exit code 1.
    EXPECT_EXIT(process_hidden_rad_state(p, static_cast<hidden_rad_state_var>(8)),
                ::testing::ExitedWithCode(1), "");
}

}  // namespace
