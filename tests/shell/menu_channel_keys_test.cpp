#include "shell/menu_channel_keys.h"

#include <string>
#include <vector>

#include "encoding/personality.h"
#include "support/console_fixture.h"
#include "ui/keys.h"

namespace {

class menu_channel_keys : public console_test {
  protected:
    void SetUp() override {
        console_test::SetUp();
        main_menu_start(ctx);
        menu_row = row_text(8);
    }
    void script(const std::vector<int>& k) {
        for (int key : k) backend.push_keys({key});
    }
    // Key '3' with the script; the editor must end (ESC or F2) on its last key.
    void menu_three(const std::vector<int>& k) {
        backend.push_keys({'3'});
        script(k);
        EXPECT_TRUE(main_menu_step(ctx));
        EXPECT_EQ(backend.keys_left(), 0u);
        EXPECT_EQ(row_text(8), menu_row);  // the main screen is back
    }
    static std::vector<int> text(const std::string& s) { return {s.begin(), s.end()}; }
    static std::vector<int> cat(std::initializer_list<std::vector<int>> parts) {
        std::vector<int> all;
        for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    }
    static std::vector<int> downs(int n) { return std::vector<int>(n, key_down); }

    // Place n conventional with receive frequency 450 + n MHz, to follow moves.
    void conventional(int n) {
        p.mode_array[n] = 'C';
        p.chan[n].convent = conv_type{};
        p.chan[n].convent.rx_freq = 450.0f + static_cast<float>(n);
        p.chan[n].convent.tx_freq = 450.0f;
    }

    static inline menu_context ctx;
    personality& p = ctx.radio.p;
    std::string menu_row;
};

const recorded_tone error_tone{1000, 500};

// Make channel 1 conventional and fill it: frequencies (one rounded, one
// refused), a CTCSS tone that moves, a DPL code, flags, F2.
TEST_F(menu_channel_keys, ConventionalChannelProgrammedAndSaved) {
    menu_three(cat({
        {key_right, key_cr, 'c', key_cr},  // type C: the conventional form
        {key_cr},
        text("463.5375\r"),  // RX as typed
        {key_down, key_cr},
        text("450.005\r"),  // TX moved to 450.0000 (beep)
        {key_cr},
        text("560\r"),                    // TX 560 refused (beep), 450 stays
        {key_down, key_cr, '1', key_cr},  // decoding CTCSS
        {key_down, key_cr, '2', key_cr},  // encoding DPL
        {key_down, key_cr, '1', key_cr},  // busy lock-out
        {key_down, key_cr, '1', key_cr},  // scan list
        {key_down, key_cr, '3', key_cr},  // scan group 3
        {key_down, key_cr},
        text("88.5\r"),  // CTCSS moved (beep)
        {key_down, key_cr},
        text("23\r"),                               // DPL 023
        {key_down, key_cr, '1', key_cr},            // option A
        {key_down, key_down, key_cr, '1', key_cr},  // RF power
        {key_f2},
    }));
    ASSERT_EQ(p.mode_array[1], 'C');
    const conv_type& c = p.chan[1].convent;
    EXPECT_EQ(c.rx_freq, 463.5375f);
    EXPECT_EQ(c.sel_call_dec, 1);
    EXPECT_EQ(c.ch_dec, 88.52691f);
    EXPECT_EQ(c.sel_call_enc, 2);
    EXPECT_EQ(c.ch_enc, 23.0f);
    EXPECT_EQ(c.busy_lockout, 1);
    EXPECT_EQ(c.scan_list_enb, 1);
    EXPECT_EQ(c.scan_group_num, 3);
    EXPECT_EQ(c.ext_opt_a, 1);
    EXPECT_EQ(c.tot_status, 0);
    EXPECT_EQ(c.rf_pwr, 1);
    EXPECT_EQ(c.call_light, 0);
    EXPECT_EQ(p.mode_array[2], 'U');
    EXPECT_EQ(c.tx_freq, 450.0f);
    EXPECT_EQ(clock.tones, std::vector<recorded_tone>(3, error_tone));

    // Shown again on the next entry, both codes with "%5.1f".
    backend.push_keys({'3'});
    EXPECT_THROW(main_menu_step(ctx), script_exhausted);
    EXPECT_TRUE(shows(64, 4, "463.5375", blue, cyan));
    EXPECT_TRUE(shows(64, 7, " 88.5", blue, cyan));
    EXPECT_TRUE(shows(64, 8, " 23.0", blue, cyan));
    EXPECT_TRUE(shows(26, 12, "3", blue, cyan));
}

TEST_F(menu_channel_keys, TrunkedChannelAndStepsThatWrap) {
    conventional(1);
    menu_three(cat({
        {key_f4},                          // channel 2, not programmed
        {key_right, key_cr, 't', key_cr},  // the LTR form, all 0
        {key_cr},
        text("123\r"),  // LTR ID
        {key_down, key_down, key_cr},
        text("7\r"),  // home repeater
        {key_down, key_cr},
        text("12\r"),  // system 12
        {key_down, key_down, key_down, key_down, key_down, key_down, key_cr, '5', key_cr},
        {key_f4},  // saved; channel 3
        {key_f3},  // channel 2 again
        {key_f3},  // channel 1
        {key_f3},  // wraps to 50
        {key_f4},  // wraps to 1
        {key_f2},
    }));
    ASSERT_EQ(p.mode_array[2], 'T');
    const ltr_type& l = p.chan[2].ltr;
    EXPECT_EQ(l.ltr_id, 123);
    EXPECT_EQ(l.home_chan, 7);
    EXPECT_EQ(l.sys_num, 12);
    EXPECT_EQ(l.scan_group, 5);
    EXPECT_EQ(l.pri_rx_id + l.blk_dec_hi_id + l.area, 0);
    EXPECT_EQ(p.mode_array[1], 'C');
    EXPECT_EQ(p.chan[1].convent.rx_freq, 451.0f);
    EXPECT_EQ(p.mode_array[3], 'U');  // saving an unprogrammed channel changes nothing
    EXPECT_EQ(p.mode_array[50], 'U');
    EXPECT_TRUE(clock.tones.empty());
}

TEST_F(menu_channel_keys, NewTrunkedChannelIsShownUnderTheSameNumber) {
    conventional(1);
    backend.push_keys({'3', key_f4, key_right, key_cr, 't', key_cr});
    EXPECT_THROW(main_menu_step(ctx), script_exhausted);
    EXPECT_TRUE(shows(24, 4, "LTR Channel", red, light_grey));
    EXPECT_TRUE(shows(12, 4, "2", blue, cyan));
    EXPECT_TRUE(shows(27, 8, "0", blue, cyan));
    EXPECT_EQ(p.mode_array[2], 'T');  // the letter is stored on result 8
}

TEST_F(menu_channel_keys, NewConventionalChannelShowsTheDefaults) {
    backend.push_keys({'3', key_right, key_cr, 'c', key_cr});
    EXPECT_THROW(main_menu_step(ctx), script_exhausted);
    EXPECT_TRUE(shows(15, 4, "1", blue, cyan));
    EXPECT_TRUE(shows(64, 4, "450.0000", blue, cyan));
    EXPECT_TRUE(shows(64, 5, "450.0000", blue, cyan));
    EXPECT_TRUE(shows(64, 7, "  0.0", blue, cyan));
    EXPECT_EQ(console::where_x(), 64);
    EXPECT_EQ(console::where_y(), 4);
}

TEST_F(menu_channel_keys, EscDiscardsTheFormsChanges) {
    conventional(1);
    menu_three(cat({{key_cr}, text("463.5375\r"), {key_esc}}));
    EXPECT_EQ(p.chan[1].convent.rx_freq, 451.0f);
    // The form starts again at its first field with the table's values.
    menu_three(cat({{key_cr}, text("463.5375\r"), {key_f3, key_f4, key_esc}}));
    EXPECT_EQ(p.chan[1].convent.rx_freq, 463.5375f);
}

TEST_F(menu_channel_keys, EnteringAlwaysShowsChannelOne) {
    conventional(1);
    conventional(2);
    menu_three({key_f4, key_esc});
    backend.push_keys({'3'});
    EXPECT_THROW(main_menu_step(ctx), script_exhausted);
    EXPECT_TRUE(shows(15, 4, "1", blue, cyan));
    EXPECT_TRUE(shows(64, 4, "451.0000", blue, cyan));
}

// A place after the keys: its letter and, for 'C', its receive frequency.
struct place {
    int n;
    char mode;
    float rx = 0.0f;
};

std::vector<place> conventional_places(int from, int to) {
    std::vector<place> v;
    for (int n = from; n <= to; ++n) v.push_back({n, 'C', 450.0f + static_cast<float>(n)});
    return v;
}

struct cell {
    int col, row;
    const char* text;
    int fg = blue, bg = cyan;
};

// Insert (F1) and delete (F10): the places programmed first (conventional,
// see conventional()), the keys after '3' (the editor is still open after
// the last one), then the beeps, what the screen shows and the places.
struct list_case {
    const char* name;
    std::vector<int> programmed;
    std::vector<int> keys;
    int beeps;
    std::vector<cell> shown;
    std::vector<place> places;
};

std::vector<int> one_to(int last) {
    std::vector<int> v;
    for (int n = 1; n <= last; ++n) v.push_back(n);
    return v;
}

std::vector<int> keys_then(std::vector<int> before, const std::string& typed,
                           std::vector<int> after) {
    before.insert(before.end(), typed.begin(), typed.end());
    before.insert(before.end(), after.begin(), after.end());
    return before;
}

const list_case list_cases[] = {
    // F1 on channel 1 drops the form's change and shifts 2..49 up; the new
    // place 2 is shown. The programmed channel 50 is lost: the old 49 ('U')
    // moved there.
    {"InsertAboveDiscardsAndShiftsUp",
     {1, 2, 3, 50},
     keys_then({key_cr}, "463.5375\r", {key_f1}),
     0,
     {{25, 6, "Not Programmed", red, light_grey}, {19, 6, "2 "}},
     {{1, 'C', 451.0f}, {2, 'U'}, {3, 'C', 452.0f}, {4, 'C', 453.0f}, {50, 'U'}}},
    // Mended: F1 on channel 50 beeps and changes nothing; 50 stays on
    // screen, the form's change discarded.
    {"InsertOnChannelFiftyBeepsAndKeepsIt",
     one_to(50),
     keys_then({key_f3, key_cr}, "463.5375\r", {key_f1}),
     1,
     {{15, 4, "50"}, {64, 4, "500.0000"}},
     conventional_places(1, 50)},
    // F10 shows the following channel under the same number. Mended: place
    // 50 is unprogrammed, not a second copy of channel 49.
    {"DeleteShowsTheFollowingChannelUnderTheSameNumber",
     one_to(50),
     keys_then({key_f4, key_cr}, "463.5375\r", {key_f10}),
     0,
     {{15, 4, "2"}, {64, 4, "453.0000"}},
     {{2, 'C', 453.0f}, {49, 'C', 500.0f}, {50, 'U'}}},
    {"DeleteOnChannelFiftyMakesItUnprogrammed",
     one_to(50),
     {key_f3, key_f10},
     0,
     {},
     {{49, 'C', 499.0f}, {50, 'U'}}},
};

TEST_F(menu_channel_keys, InsertAndDelete) {
    for (const list_case& c : list_cases) {
        SCOPED_TRACE(c.name);
        personality_clear(p);
        clock.tones.clear();
        for (int n : c.programmed) conventional(n);
        backend.push_keys({'3'});
        script(c.keys);
        EXPECT_THROW(main_menu_step(ctx), script_exhausted);
        EXPECT_EQ(clock.tones, std::vector<recorded_tone>(c.beeps, error_tone));
        for (const cell& e : c.shown) EXPECT_TRUE(shows(e.col, e.row, e.text, e.fg, e.bg));
        for (const place& e : c.places) {
            EXPECT_EQ(p.mode_array[e.n], e.mode) << e.n;
            if (e.mode == 'C') {
                EXPECT_EQ(p.chan[e.n].convent.rx_freq, e.rx) << e.n;
            }
        }
    }
}

TEST_F(menu_channel_keys, JumpByNumber) {
    for (int n = 1; n <= 4; ++n) conventional(n);
    menu_three(cat({
        {key_f4, key_f4, key_f4, key_f4},  // channel 5, unprogrammed
        {key_cr},
        text("3\r"),       // channel 3 is shown
        {key_f4, key_f4},  // channel 5 again
        {key_cr},
        text("7\r"),
        {'z'},  // refused: 5 is unprogrammed
        {key_cr},
        text("1\r"),  // channel 1
        {key_esc},
    }));
    EXPECT_EQ(clock.tones, std::vector<recorded_tone>{error_tone});

    backend.push_keys({'3', key_f4, key_f4, key_f4, key_f4, key_cr});
    type("3\r");
    EXPECT_THROW(main_menu_step(ctx), script_exhausted);
    EXPECT_TRUE(shows(15, 4, "3", blue, cyan));
    EXPECT_TRUE(shows(64, 4, "453.0000", blue, cyan));
}

TEST_F(menu_channel_keys, JumpToFiftyFromAFullList) {
    for (int n = 1; n <= 49; ++n) conventional(n);
    backend.push_keys({'3', key_f3, key_cr});
    type("50\r");
    EXPECT_THROW(main_menu_step(ctx), script_exhausted);
    EXPECT_TRUE(shows(19, 6, "50", blue, cyan));
    EXPECT_TRUE(clock.tones.empty());
    // 0 and 51 fail the field's limits and nothing else happens.
    backend.push_keys({'3', key_f3, key_cr});
    type("0\r");
    backend.push_keys({key_cr});
    type("51\r");
    EXPECT_THROW(main_menu_step(ctx), script_exhausted);
    EXPECT_TRUE(shows(19, 6, "50", blue, cyan));
    EXPECT_TRUE(clock.tones.empty());
}

// Mended: a mode letter no form can show returns to the main menu.
TEST_F(menu_channel_keys, UnknownModeLetterReturnsToTheMenu) {
    p.mode_array[1] = 'Q';
    menu_three({});
    EXPECT_EQ(p.mode_array[1], 'Q');
}

TEST_F(menu_channel_keys, UnknownModeLetterFurtherOnAlsoEndsTheLoop) {
    conventional(1);
    p.mode_array[2] = '?';
    menu_three({key_f4});
    EXPECT_EQ(p.mode_array[2], '?');
}

}  // namespace
