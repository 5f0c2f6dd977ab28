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
    personality& p = ctx.radio.p;
};

// The screen itself is the golden screen main_menu; the copy the menu keeps
// for every return holds the names written on it.
TEST_F(main_menu_test, SavedMainScreenHoldsTheFileAndPortNames) {
    EXPECT_EQ(saved_text(17, 16, 9), "radio.rad");
    EXPECT_EQ(saved_text(62, 16, 4), "COM1");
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

// The box itself is the golden screen quit_confirmation.
TEST_F(main_menu_test, ExitBoxIsSavedIntoTheBuffer) {
    keys({key_esc});
    EXPECT_THROW(main_menu_step(ctx), script_exhausted);  // stops at the question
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
    p.mode_array[1] = 'C';
    p.mode_array[2] = 'T';
    p.sys_freq_table[1].sys_used = 1;
    p.time_out_time = 20;
    p.en_chan_mon = 0;
    std::snprintf(ctx.curr_file, sizeof ctx.curr_file, "%s", "fleet_a_long_name.rad");
    show_file_name(ctx);
    EXPECT_TRUE(shows(17, 16, "fleet_a_long_name.rad", white, blue));

    keys({'*', 'y'});
    EXPECT_TRUE(main_menu_step(ctx));
    EXPECT_EQ(p.mode_array[1], 'U');
    EXPECT_EQ(p.time_out_time, 60);
    EXPECT_STREQ(ctx.curr_file, "radio.rad");
    EXPECT_TRUE(shows(3, 16, "Current file: radio.rad", white, blue));
    EXPECT_TRUE(shows(26, 16, std::string(24, ' '), white, blue));  // old name blanked
    EXPECT_TRUE(shows(55, 16, "Using: COM1", white, blue));
    EXPECT_EQ(saved_text(17, 16, 12), "radio.rad   ");
}

TEST_F(main_menu_test, ClearDeclinedChangesNothing) {
    p.mode_array[1] = 'C';
    keys({'*', 'n'});
    EXPECT_TRUE(main_menu_step(ctx));
    EXPECT_EQ(p.mode_array[1], 'C');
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
