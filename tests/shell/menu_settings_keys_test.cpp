/*
 * Drives the main menu with scripted keys and checks that an edited value reaches the personality
 * and the menu row reads as before. Each test notes the row, then queues its whole script before
 * main_menu_step runs. The context is static, so tests in one process share it.
 */
#include "shell/menu_settings_keys.h"

#include <string>

#include "encoding/personality.h"
#include "support/console_fixture.h"
#include "ui/keys.h"

namespace {

class menu_settings_keys : public console_test {
  protected:
    void SetUp() override {
        console_test::SetUp();
        main_menu_start(ctx);
    }
    // Columns and rows count from 1 and a cell takes two bytes, character first: column 20, row 2
    // starts at byte (screen_cols + 19) * 2.
    std::string buffer_text(const unsigned char* buf, int col, int row, int len) const {
        std::string s;
        for (int c = col; c < col + len; ++c)
            s.push_back(static_cast<char>(buf[((row - 1) * screen_cols + c - 1) * 2]));
        return s;
    }
    static inline menu_context ctx;
    personality& p = ctx.radio.p;
};

TEST_F(menu_settings_keys, KeyTwoEditsTheConfigurationAndRestoresTheMenu) {
    const std::string menu_row = row_text(7);
    keys({'2', key_down, key_cr, '0', key_cr, key_esc});
    EXPECT_TRUE(main_menu_step(ctx));
    EXPECT_EQ(p.scan_dwell_time, 0.0f);
    EXPECT_EQ(buffer_text(ctx.radio_config_screen, 20, 2, 39),
              "EDITING THE GENERAL RADIO CONFIGURATION");
    EXPECT_EQ(row_text(7), menu_row);
    EXPECT_TRUE(clock.tones.empty());
}

TEST_F(menu_settings_keys, AtKeyEditsTheInternalParametersAndRestoresTheMenu) {
    const std::string menu_row = row_text(10);
    keys({'@', key_cr});
    type("96\r");
    keys({key_esc});
    EXPECT_TRUE(main_menu_step(ctx));
    // 96 as typed is stored as 12, an eighth of it.
    EXPECT_EQ(p.pll_lock_time, 12);
    EXPECT_EQ(row_text(10), menu_row);
    EXPECT_TRUE(clock.tones.empty());
}

}  // namespace
