/*
 * Drives the conventional channel's form with scripted keys and checks the stored values, the
 * screen, the cursor and the tones. The helper run() plays a script through to its closing ESC,
 * while open_field() stops inside an entry so that its prompt can be read. Fields are reached by
 * counting Downs from the RX frequency, so a table's downs value is the field's position in the
 * visiting order, 0 to 12. Edits land in image, which outlives a single run within a test, so
 * tables that need a known start reset it each round. The last test calls the state machine
 * directly, without keys.
 */
#include "editors/conventional_channel_form.h"

#include <string>
#include <vector>

#include "editors/channel_form_fixture.h"
#include "encoding/personality.h"
#include "ui/keys.h"
#include "ui/text_functions.h"

namespace {

// The letter 'C' makes SetUp fill image with a new conventional channel's values, and it is also
// the mode handed to the editor.
class conventional_channel_form : public channel_form_test {
  protected:
    conventional_channel_form() : channel_form_test('C') {}

    // A reference into the fixture's image, not a copy: it sees what the form stores and stays
    // bound when a test assigns image as a whole.
    conv_type& cv = image.convent;
};

// Expected when a frequency is moved, refused or abandoned, when a code is adjusted or refused,
// and when a code field is opened with method 0.
const recorded_tone error_tone{1000, 500};

// The form's labels and the function-key panel are the golden screen
// conventional_channel; here the values a new channel starts with.
TEST_F(conventional_channel_form, NewChannelDefaultsAndItsNumber) {
    // The image was made for channel 1, so the 7 shown at column 15 can only come from the number
    // passed in.
    EXPECT_EQ(run({}, 7), cmd_exit);
    const struct {
        int col, row;
        const char* text;
    } expected[] = {
        {15, 4, "7"},  {64, 4, "450.0000"}, {64, 5, "450.0000"}, {26, 7, "0"},     {26, 8, "0"},
        {26, 10, "0"}, {26, 11, "0"},       {26, 12, "0"},       {64, 7, "  0.0"}, {64, 8, "  0.0"},
        {69, 11, "0"}, {69, 12, "0"},       {69, 13, "0"},       {69, 14, "0"},
    };
    for (const auto& e : expected) EXPECT_TRUE(shows(e.col, e.row, e.text, blue, cyan));
    EXPECT_EQ(help_line(), "Type a Carriage Return (CR) to edit this field");
    EXPECT_EQ(console::where_x(), 64);
    EXPECT_EQ(console::where_y(), 4);
}

TEST_F(conventional_channel_form, DrawLeavesTheCallersStateAndSavesTheScreen) {
    // Window, colours and cursor get distinctive values first, so that anything the drawing
    // changes and does not put back is noticed.
    console::window(5, 5, 20, 20);
    console::set_attribute(attr_of(white, red));
    console::goto_xy(3, 4);
    unsigned char saved[screen_buffer_size];
    EXPECT_EQ(draw_conv_chnl_screen(saved), 0);
    text_info ti;
    console::get_text_info(&ti);
    EXPECT_EQ(ti.attribute, attr_of(white, red));
    EXPECT_EQ(ti.winleft, 5);
    EXPECT_EQ(ti.winbottom, 20);
    EXPECT_EQ(console::where_x(), 3);
    EXPECT_EQ(console::where_y(), 4);
    // Column 20 of row 2, both counted from 1. A cell takes two bytes with the character first, so
    // doubling the cell index lands on the character, not its attribute.
    EXPECT_EQ(saved[((2 - 1) * screen_cols + 20 - 1) * 2], 'E');
}

TEST_F(conventional_channel_form, FrequencyEntries) {
    const struct {
        int downs;
        const char* typed;
        float rx, tx;
        const char* rx_shown;
        const char* tx_shown;
        // Tells only whether the tone sounds, not whether a value was stored: 0 is stored
        // silently, while 450.005 is stored as 450.0 with a beep.
        bool beep;
    } cases[] = {
        {0, "463.5375\r", 463.5375f, 450.0f, "463.5375", "450.0000", false},
        {1, "463.5375\r", 450.0f, 463.5375f, "450.0000", "463.5375", false},
        {0, "450.005\r", 450.0f, 450.0f, "450.0000", "450.0000", true},  // moved
        {0, "560\r", 450.0f, 450.0f, "450.0000", "450.0000", true},      // refused
        {1, "349.99\r", 450.0f, 450.0f, "450.0000", "450.0000", true},   // refused
        {0, "0\r", 0.0f, 450.0f, "  0.0000", "450.0000", false},         // not set
        {0, "\r", 450.0f, 450.0f, "450.0000", "450.0000", true},         // abandoned
        {1, "4x", 450.0f, 450.0f, "450.0000", "450.0000", true},         // abandoned
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Both frequencies and the tone record carry over between runs, so each row must start
        // them afresh.
        cv.rx_freq = cv.tx_freq = 450.0f;
        clock.tones.clear();
        run(edit(c.downs, c.typed));
        EXPECT_EQ(cv.rx_freq, c.rx);
        EXPECT_EQ(cv.tx_freq, c.tx);
        EXPECT_TRUE(shows(64, 4, c.rx_shown, blue, cyan));
        EXPECT_TRUE(shows(64, 5, c.tx_shown, blue, cyan));
        EXPECT_EQ(clock.tones,
                  c.beep ? std::vector<recorded_tone>{error_tone} : std::vector<recorded_tone>{});
    }
}

TEST_F(conventional_channel_form, PromptsOfTheFieldsInVisitingOrder) {
    const char* prompts[] = {
        "Enter RX frequency in MHz followed by a CR",
        "Enter TX frequency in MHz followed by a CR",
        "0=none, 1=CTCSS, 2=DPL",
        "0=none, 1=CTCSS, 2=DPL",
        "0=OFF, 1=ENABLED",
        "0=Not included in list, 1=Include in list",
        "Enter the scan group number, 0 for default",
        "Specify decoding method before entering this field. Type any key",
        "Specify encoding method before entering this field. Type any key",
        "Enter 0 to disable, 1 to enable",
        "Enter 0 to disable, 1 to enable",
        "0 = Low power, 1 = High Power",
        "Enter 0 to disable or 1 to enable",
    };
    for (int k = 0; k < 13; ++k) {
        SCOPED_TRACE(k);
        // The script runs out inside the entry, so no value is stored and both methods stay 0
        // throughout. That is why positions 7 and 8 show the prompt asking for a method first.
        open_field(k);
        EXPECT_EQ(help_line(), prompts[k]);
    }
}

TEST_F(conventional_channel_form, IntegerFieldsAndTheirLimits) {
    const struct {
        int downs;
        // A pointer to member lets one loop check whichever field the row names.
        int conv_type::*field;
        const char* typed;
        int stored;
        int col, row;
    } cases[] = {
        {2, &conv_type::sel_call_dec, "2\r", 2, 26, 7},
        {2, &conv_type::sel_call_dec, "3\r", 0, 26, 7},
        {3, &conv_type::sel_call_enc, "1\r", 1, 26, 8},
        {4, &conv_type::busy_lockout, "1\r", 1, 26, 10},
        {4, &conv_type::busy_lockout, "2\r", 0, 26, 10},
        {5, &conv_type::scan_list_enb, "1\r", 1, 26, 11},
        {6, &conv_type::scan_group_num, "7\r", 7, 26, 12},
        // Mended: the image keeps three bits, so 8 and 9 are refused.
        {6, &conv_type::scan_group_num, "8\r", 0, 26, 12},
        {6, &conv_type::scan_group_num, "9\r", 0, 26, 12},
        {9, &conv_type::ext_opt_a, "1\r", 1, 69, 11},
        {10, &conv_type::tot_status, "1\r", 1, 69, 12},
        {11, &conv_type::rf_pwr, "1\r", 1, 69, 13},
        {12, &conv_type::call_light, "1\r", 1, 69, 14},
        {12, &conv_type::call_light, "11", 0, 69, 14},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.downs << " " << c.typed);
        // With every field at 0, an expected 0 means the entry was not stored. In the last row the
        // second '1' arrives where a CR is due and ends the entry, which leaves the closing ESC to
        // the form.
        image = ltr_or_conv{};
        clock.tones.clear();
        run(edit(c.downs, c.typed));
        EXPECT_EQ(cv.*c.field, c.stored);
        EXPECT_TRUE(shows(c.col, c.row, std::to_string(c.stored), blue, cyan));
        EXPECT_TRUE(clock.tones.empty());  // the integer fields never beep
    }
}

// With method 0, CR on a code field opens no entry: it beeps and swallows the next key, whatever
// that is. If the final CR were not swallowed, it would reopen the encoder code and add a third
// tone.
TEST_F(conventional_channel_form, CodeWithoutMethodBeepsAndConsumesAKey) {
    cv.ch_dec = 100.0f;
    // CR on the decoder code (method 0); '5' is consumed; Down goes on to the
    // encoder code, CR there (method 0) consumes CR.
    run({key_down, key_down, key_down, key_down, key_down, key_down, key_down, key_cr, '5',
         key_down, key_cr, key_cr});
    EXPECT_EQ(cv.ch_dec, 100.0f);
    EXPECT_EQ(cv.ch_enc, 0.0f);
    EXPECT_EQ(clock.tones, (std::vector<recorded_tone>{error_tone, error_tone}));
    EXPECT_TRUE(shows(64, 7, "100.0", blue, cyan));
}

TEST_F(conventional_channel_form, CtcssToneMovesToWhatTheRadioMakes) {
    // Decoding 1, then Down to the decoder code, CR, 67 Hz.
    std::vector<int> s = edit(2, "1\r");
    // Five Downs lead from position 2, the decoding method, to position 7, the decoder code. The
    // method has to be stored first, or the code field would not accept an entry.
    for (int i = 0; i < 5; ++i) s.push_back(key_down);
    s.push_back(key_cr);
    for (char ch : std::string("67\r")) s.push_back(ch);
    run(s);
    EXPECT_EQ(cv.sel_call_dec, 1);
    // The stored value is the tone that can be produced, not the 67 typed. The display rounds
    // 66.98821 to one decimal, so only the beep tells the user of the change.
    EXPECT_EQ(cv.ch_dec, 66.98821f);
    EXPECT_TRUE(shows(64, 7, " 67.0", blue, cyan));
    EXPECT_EQ(clock.tones, std::vector<recorded_tone>{error_tone});
}

TEST_F(conventional_channel_form, DplShownWholeOnEntryAndWithAPointOnTheNextDisplay) {
    cv.sel_call_enc = 2;
    run(edit(8, "23\r"));
    EXPECT_EQ(cv.ch_enc, 23.0f);
    EXPECT_TRUE(shows(64, 8, "   23", blue, cyan));
    EXPECT_TRUE(clock.tones.empty());
    EXPECT_EQ(help_line(), "Type a Carriage Return (CR) to edit this field");
    // An empty script redraws the form from image, and this drawing shows either kind of code with
    // one decimal.
    run({});
    EXPECT_TRUE(shows(64, 8, " 23.0", blue, cyan));

    // 28 is not an octal code: refused with the beep.
    run(edit(8, "28\r"));
    EXPECT_EQ(cv.ch_enc, 23.0f);
    EXPECT_TRUE(shows(64, 8, "   23", blue, cyan));
    // One tone in all, from the refused 28; the accepted 23 and the plain redisplay added none.
    EXPECT_EQ(clock.tones, std::vector<recorded_tone>{error_tone});
}

TEST_F(conventional_channel_form, CodePromptsByMethod) {
    const struct {
        int dec, enc, downs;
        const char* prompt;
    } cases[] = {
        {1, 0, 7, "Enter the receive CTCSS code"},
        {2, 0, 7, "Enter the receive DPL code"},
        {0, 1, 8, "Enter the transmit CTCSS code"},
        {0, 2, 8, "Enter the transmit DPL code"},
    };
    for (const auto& c : cases) {
        // Both methods are set in each round, so the field under test has to choose its prompt by
        // its own method, not by the other one's.
        cv.sel_call_dec = c.dec;
        cv.sel_call_enc = c.enc;
        open_field(c.downs);
        EXPECT_EQ(help_line(), c.prompt);
    }
}

// The method and the code are stored independently: going from 1 to 2 neither clears nor converts
// ch_dec, so a matching code has to be entered separately.
TEST_F(conventional_channel_form, MethodChangeKeepsTheOldCode) {
    cv.sel_call_dec = 1;
    cv.ch_dec = 100.0f;
    run(edit(2, "2\r"));
    EXPECT_EQ(cv.sel_call_dec, 2);
    EXPECT_EQ(cv.ch_dec, 100.0f);
    EXPECT_TRUE(shows(64, 7, "100.0", blue, cyan));
}

TEST_F(conventional_channel_form, UnknownMethodDoesNothing) {
    // Set directly because the form refuses anything above 2. CR then neither opens an entry nor
    // waits for a key, since otherwise it would take the ESC that run() needs to leave the form.
    cv.sel_call_dec = 5;
    cv.ch_dec = 100.0f;
    run({key_down, key_down, key_down, key_down, key_down, key_down, key_down, key_cr});
    EXPECT_EQ(cv.ch_dec, 100.0f);
    EXPECT_TRUE(clock.tones.empty());
}

TEST_F(conventional_channel_form, VisitingOrderAndCursor) {
    const struct {
        // ESC inside an entry ends only that entry, so the row with CR, ESC, Down still moves on
        // to the TX frequency and needs the ESC added by run() to close the form.
        std::vector<int> script;
        int col, row;
    } cases[] = {
        {{}, 64, 4},
        {{key_up}, 69, 14},                                // wraps to Call light
        {{key_up, key_down}, 64, 4},                       // and back
        {std::vector<int>(7, key_down), 64, 7},            // scan group -> decoder code
        {std::vector<int>(9, key_down), 69, 11},           // encoder code -> option A
        {std::vector<int>(13, key_down), 64, 4},           // full circle
        {{key_cr, key_esc, key_down}, 64, 5},              // down after an edit
        {{key_down, key_cr, '0', key_cr, 'x'}, 64, 5},     // other key: same field
        {{key_down, key_cr, '0', key_cr, key_up}, 64, 4},  // up after an edit
        {{key_down, key_down, key_cr, '1', key_cr, key_up}, 64, 5},
    };
    for (const auto& c : cases) {
        run(c.script);
        EXPECT_EQ(console::where_x(), c.col);
        EXPECT_EQ(console::where_y(), c.row);
    }
    // CR straight after an edit opens the same field again.
    run({key_down, key_down, key_cr, '1', key_cr, key_cr, '2', key_cr});
    // A 2 proves that the second CR reopened the field; had it not, the typed '2' would have been
    // an ordinary other key and the value would still be 1.
    EXPECT_EQ(cv.sel_call_dec, 2);
}

// Each field has a resting state and a _mod state entered by CR. Up and Down lead from either one
// to the neighbour's resting state, CR in the _mod state stays there to edit again, and other keys
// fall back to the field's resting state.
TEST_F(conventional_channel_form, StateMachineTable) {
    EXPECT_EQ(conv_state_mach(rx_freq_ent, key_up), call_light_ent);
    EXPECT_EQ(conv_state_mach(rx_freq_ent_mod, key_up), call_light_ent);
    EXPECT_EQ(conv_state_mach(call_light_ent, key_down), rx_freq_ent);
    EXPECT_EQ(conv_state_mach(call_light_ent_mod, key_down), rx_freq_ent);
    EXPECT_EQ(conv_state_mach(sc_grp_num_ent, key_down), dec_code_ent);
    EXPECT_EQ(conv_state_mach(enc_code_ent_mod, key_down), ext_opt_a_ent);
    EXPECT_EQ(conv_state_mach(tx_freq_ent, key_cr), tx_freq_ent_mod);
    EXPECT_EQ(conv_state_mach(tx_freq_ent_mod, key_cr), tx_freq_ent_mod);
    EXPECT_EQ(conv_state_mach(tx_freq_ent_mod, 'a'), tx_freq_ent);
    EXPECT_EQ(conv_state_mach(tx_freq_ent, key_left), tx_freq_ent);
    // Thirteen fields with two states each make 26, so 26 and -1 are the nearest values outside
    // the range.
    EXPECT_EQ(process_conv_state(static_cast<conv_state_var>(26), &image), -1);
    EXPECT_EQ(process_conv_state(static_cast<conv_state_var>(-1), &image), -1);
    // No keys are scripted in this test, so the 0 also shows that handling a resting state does
    // not wait for input.
    EXPECT_EQ(process_conv_state(tx_freq_ent, &image), 0);
}

}  // namespace
