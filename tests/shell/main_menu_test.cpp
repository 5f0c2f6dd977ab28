#include "shell/main_menu.h"

#include "encoding/personality.h"
#include "support/console_fixture.h"
#include "ui/keys.h"

namespace {

class main_menu_test : public console_test {
  protected:
    void SetUp() override {
        console_test::SetUp();
        main_menu_start(ctx);
    }
    // The saved copy of the main screen, cell by cell.
    std::string saved_text(int col, int row, int len) const {
        std::string s;
        for (int c = col; c < col + len; ++c) {
            unsigned char ch = ctx.main_screen[((row - 1) * screen_cols + c - 1) * 2];
            s.push_back(ch == 0 ? ' ' : static_cast<char>(ch));
        }
        return s;
    }
    static inline menu_context ctx;
};

TEST_F(main_menu_test, MainScreenTextsAndColours) {
    struct expected {
        int col, row;
        const char* text;
    };
    const expected texts[] = {
        {25, 2, "QOR Programming Software"},
        {3, 6, "1 - Display info about this software"},
        {3, 7, "2 - Edit the radio configuration"},
        {3, 8, "3 - Edit the channel data"},
        {3, 9, "4 - Edit frequencies of the system"},
        {3, 10, "5 - Program the radio"},
        {3, 11, "6 - Save the data to the disk"},
        {42, 6, "7 - Read the data from the disk"},
        {42, 7, "8 - Change serial port"},
        {42, 8, "W - Write configuration to text file"},
        {42, 9, "R - Read the data out of the radio"},
        {42, 10, "* - Clear data out of computer"},
        {42, 11, "X - Display the disk directory"},
        {25, 14, "ESC to quit this program"},
        {3, 16, "Current file: radio.rad"},
        {55, 16, "Using: COM1"},
    };
    for (const auto& t : texts) EXPECT_TRUE(shows(t.col, t.row, t.text, white, blue));
    EXPECT_EQ(console::cell_at(1, 1).ch, 0xC9);
    EXPECT_EQ(console::cell_at(80, 18).ch, 0xBC);
    for (int r = 19; r <= 24; ++r) EXPECT_EQ(row_text(r), std::string(80, ' ')) << r;
    EXPECT_EQ(bg_at(40, 22), blue);
    EXPECT_EQ(help_line(), "Select the operation which you wish to perform");
    EXPECT_EQ(attr_at(80, 25), attr_of(white, brown));
    // The saved copy holds the file and port names.
    EXPECT_EQ(saved_text(17, 16, 9), "radio.rad");
    EXPECT_EQ(saved_text(62, 16, 4), "COM1");
}

TEST_F(main_menu_test, InfoScreenWaitsForAKey) {
    keys({'1'});
    EXPECT_THROW(main_menu_step(ctx), script_exhausted);  // stops at the key wait
    EXPECT_TRUE(shows(2, 3, "Telquin Programming Software.", white, blue));
    EXPECT_TRUE(shows(2, 4, "Part, Wembric-Q-K, Version 1.12", white, blue));
    EXPECT_TRUE(shows(2, 6, "This software is used to program:", white, blue));
    EXPECT_TRUE(shows(2, 7, "Vertex UHF FTL-7011 Mobile Radio", white, blue));
    EXPECT_TRUE(shows(2, 10, "Telquin Engineering, Inc.", white, blue));
    EXPECT_TRUE(shows(2, 14, "Telephone", white, blue));
    EXPECT_EQ(help_line(), "Type any key to return to main menu");
}

TEST_F(main_menu_test, InfoScreenRestoresTheMenu) {
    keys({'1', 'q'});
    main_menu_step(ctx);
    // The info screen is in its buffer, the main screen is back.
    EXPECT_TRUE(shows(25, 2, "QOR Programming Software", white, blue));
    EXPECT_EQ(help_line(), "Select the operation which you wish to perform");
}

TEST_F(main_menu_test, ExitConfirmation) {
    struct {
        int answer;
        bool leaves;
    } cases[] = {{'y', true}, {'Y', true}, {'n', false}, {key_esc, false}, {key_f1, false}};
    for (const auto& c : cases) {
        main_menu_start(ctx);
        keys({key_esc});
        backend.push_keys({c.answer});
        // Look at the box before answering: the answer is read after it.
        EXPECT_EQ(main_menu_step(ctx), !c.leaves) << c.answer;
        if (!c.leaves) {
            EXPECT_TRUE(shows(3, 10, "5 - Program the radio", white, blue));
            EXPECT_EQ(help_line(), "Select the operation which you wish to perform");
        }
    }
}

TEST_F(main_menu_test, ExitBoxLayout) {
    keys({key_esc});
    EXPECT_THROW(main_menu_step(ctx), script_exhausted);  // stops at the question
    EXPECT_EQ(console::cell_at(25, 10).ch, 0xC9);
    EXPECT_EQ(console::cell_at(70, 15).ch, 0xBC);
    EXPECT_TRUE(shows(39, 11, "Are you sure?", white, green));
    EXPECT_TRUE(shows(29, 13, "\"y\" to exit, any other key to continue", white, green));
    EXPECT_EQ(help_line(), "\"y\" to exit, any other key to continue");
    // The buffer holds the box region row by row.
    EXPECT_EQ(ctx.tmp_screen[0], 0xC9);
    EXPECT_EQ(ctx.tmp_screen[1], attr_of(white, green));
}

TEST_F(main_menu_test, LongFileNameShowsItsEndAndLeavesThePortName) {
    std::snprintf(ctx.curr_file, sizeof ctx.curr_file, "%s",
                  "../customers/harbour-taxi/fleet-2026/radio_unit_17.rad");
    show_file_name(ctx);
    EXPECT_TRUE(shows(17, 16, "...i/fleet-2026/radio_unit_17.rad ", white, blue));
    EXPECT_EQ(text_at(50, 16, 16), "     Using: COM1");
}

TEST_F(main_menu_test, ClearConfirmedRestoresDefaultsAndFileName) {
    mode_array[1] = 'C';
    mode_array[2] = 'T';
    sys_freq_table[1].sys_used = 1;
    time_out_time = 20;
    en_chan_mon = 0;
    std::snprintf(ctx.curr_file, sizeof ctx.curr_file, "%s", "fleet_a_long_name.rad");
    show_file_name(ctx);
    EXPECT_TRUE(shows(17, 16, "fleet_a_long_name.rad", white, blue));

    keys({'*'});
    EXPECT_THROW(main_menu_step(ctx), script_exhausted);
    EXPECT_TRUE(shows(34, 11, "Clear all data in computer?", white, red));
    EXPECT_TRUE(shows(29, 13, "\"y\" to clear, any other key to continue", white, red));
    EXPECT_EQ(help_line(), "\"y\" to clear, any other key to continue");

    main_menu_start(ctx);
    mode_array[1] = 'C';
    time_out_time = 20;
    std::snprintf(ctx.curr_file, sizeof ctx.curr_file, "%s", "fleet_a_long_name.rad");
    show_file_name(ctx);
    keys({'*', 'y'});
    EXPECT_TRUE(main_menu_step(ctx));
    EXPECT_EQ(mode_array[1], 'U');
    EXPECT_EQ(time_out_time, 60);
    EXPECT_STREQ(ctx.curr_file, "radio.rad");
    EXPECT_TRUE(shows(3, 16, "Current file: radio.rad", white, blue));
    EXPECT_TRUE(shows(26, 16, std::string(24, ' '), white, blue));  // old name blanked
    EXPECT_TRUE(shows(55, 16, "Using: COM1", white, blue));
    EXPECT_EQ(saved_text(17, 16, 12), "radio.rad   ");
}

TEST_F(main_menu_test, ClearDeclinedChangesNothing) {
    mode_array[1] = 'C';
    keys({'*', 'n'});
    EXPECT_TRUE(main_menu_step(ctx));
    EXPECT_EQ(mode_array[1], 'C');
    EXPECT_TRUE(shows(42, 10, "* - Clear data out of computer", white, blue));
}

TEST_F(main_menu_test, UnofferedKeysBeepShort) {
    keys({'z', key_f1, key_up, '9', 'q'});
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(main_menu_step(ctx));
    ASSERT_EQ(clock.tones.size(), 5u);
    for (const auto& t : clock.tones) EXPECT_EQ(t, (recorded_tone{1000, 200}));
}

TEST_F(main_menu_test, LowerCaseLettersActLikeUpperCase) {
    // 'y' at the menu is not a command: it beeps; 'Y' would too.
    keys({'y'});
    EXPECT_TRUE(main_menu_step(ctx));
    EXPECT_EQ(clock.tones.size(), 1u);
}

TEST_F(main_menu_test, ExitSequenceLeavesAClearScreen) {
    keys({key_esc, 'y'});
    EXPECT_EQ(main_menu(ctx), 0);
    EXPECT_EQ(row_text(2), std::string(80, ' '));
    EXPECT_EQ(attr_at(1, 1), attr_of(white, black));
}

}  // namespace
