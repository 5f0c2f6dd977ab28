#include "shell/menu_system_keys.h"

#include <functional>
#include <string>
#include <vector>

#include "editors/system_list.h"
#include "encoding/personality.h"
#include "support/console_fixture.h"
#include "ui/keys.h"

namespace {

class menu_system_keys : public console_test {
  protected:
    void SetUp() override {
        console_test::SetUp();
        main_menu_start(ctx);
    }
    // Moves from the system number to field k (1 = 1T, 2 = 1R ...) and types.
    void enter(int k, const std::string& typed) {
        std::vector<int> downs(k, key_down);
        for (int d : downs) keys({d});
        keys({key_cr});
        type(typed);
        for (int i = 0; i < k; ++i) keys({key_up});  // back to the system number
    }
    std::vector<int> used(int count) const {
        std::vector<int> u;
        for (int i = 1; i <= count; ++i) u.push_back(p.sys_freq_table[i].sys_used);
        return u;
    }
    // 1T, 1R, 2T, 2R of a system in the table.
    std::vector<float> repeaters(int i) const {
        return {p.sys_freq_table[i].t1, p.sys_freq_table[i].r1, p.sys_freq_table[i].t2,
                p.sys_freq_table[i].r2};
    }
    static inline menu_context ctx;
    personality& p = ctx.radio.p;
};

// The walk is replayed from the start up to each step; where the script runs
// out the loop is still waiting on the form, and the table shows what the
// steps so far have saved.
TEST_F(menu_system_keys, WalkThroughTwoSystems) {
    const std::string menu_row = row_text(9);
    const auto fill_system_1 = [this] {
        enter(1, "450.0125\r");
        enter(2, "455.005\r");  // moved to 455.0000
        enter(3, "600\r");      // refused
        enter(4, "455.0250\r");
    };
    const auto fill_system_2 = [this] {
        enter(1, "451.0000\r");
        enter(2, "456.0000\r");
    };
    const std::vector<float> system_1{450.0125f, 455.0f, 0.0f, 455.025f};
    const std::vector<float> system_2{451.0f, 456.0f, 0.0f, 0.0f};
    const std::vector<float> empty(4, 0.0f);
    const struct {
        int steps;
        std::vector<float> table_1, table_2;
        std::vector<int> used;
        int shown_system;
        int beeps;
    } cases[] = {
        {1, empty, empty, {0, 0, 0}, 1, 2},        // typed, nothing saved
        {2, system_1, empty, {1, 0, 0}, 2, 2},     // F4 saved 1
        {3, system_1, empty, {1, 0, 0}, 2, 2},     // typed into 2
        {4, system_1, system_2, {1, 1, 0}, 1, 2},  // F3 saved 2
        {5, system_1, system_2, {1, 1, 0}, 0, 2},  // F2: back at the menu
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.steps);
        personality_clear(p);
        clock.tones.clear();
        keys({'4'});
        const std::vector<std::function<void()>> steps{fill_system_1, [this] { keys({key_f4}); },
                                                       fill_system_2, [this] { keys({key_f3}); },
                                                       [this] { keys({key_f2}); }};
        for (int s = 0; s < c.steps; ++s) steps[s]();
        if (c.shown_system == 0) {
            EXPECT_TRUE(main_menu_step(ctx));
            EXPECT_EQ(row_text(9), menu_row);
        } else {
            EXPECT_THROW(main_menu_step(ctx), script_exhausted);
            EXPECT_EQ(text_at(40, 4, 2), std::to_string(c.shown_system) + " ");
        }
        EXPECT_EQ(repeaters(1), c.table_1);
        EXPECT_EQ(repeaters(2), c.table_2);
        EXPECT_EQ(used(3), c.used);
        EXPECT_EQ(clock.tones.size(), static_cast<std::size_t>(c.beeps));
    }
    EXPECT_EQ(used_system_run(p), 2);
}

TEST_F(menu_system_keys, SavedStepAfterEachCommand) {
    // F4 from system 1 saves it and marks it in use before system 2 shows.
    keys({'4'});
    enter(1, "450.0125\r");
    keys({key_f4, key_esc});
    main_menu_step(ctx);
    EXPECT_EQ(used(2), (std::vector<int>{1, 0}));
    EXPECT_FLOAT_EQ(p.sys_freq_table[1].t1, 450.0125f);
    // ESC drops what was typed.
    keys({'4'});
    enter(1, "460.0\r");
    keys({key_esc});
    main_menu_step(ctx);
    EXPECT_FLOAT_EQ(p.sys_freq_table[1].t1, 450.0125f);
}

TEST_F(menu_system_keys, SaveOfAnEmptySystemClosesTheRunBelowIt) {
    p.sys_freq_table[1].sys_used = p.sys_freq_table[2].sys_used = 1;
    p.sys_freq_table[1].t1 = 450.0f;
    keys({'4', key_cr});
    type("5\r");
    keys({key_f2});
    main_menu_step(ctx);
    EXPECT_EQ(used(6), (std::vector<int>{1, 1, 1, 1, 1, 0}));
    EXPECT_EQ(sys_data_entered(&p.sys_freq_table[3]), 0);
    EXPECT_EQ(sys_data_entered(&p.sys_freq_table[5]), 0);
    EXPECT_EQ(used_system_run(p), 5);
}

TEST_F(menu_system_keys, StepFromAnEmptySystemSavesNothing) {
    for (int step : {key_f3, key_f4}) {
        keys({'4', key_cr});
        type("4\r");
        keys({step, key_esc});
        main_menu_step(ctx);
        EXPECT_EQ(used(99), std::vector<int>(99, 0)) << step;
    }
    // F3 from system 1 lands on 99: its number shows before ESC.
    keys({'4', key_f3});
    EXPECT_THROW(main_menu_step(ctx), script_exhausted);
    EXPECT_EQ(text_at(40, 4, 2), "99");
}

TEST_F(menu_system_keys, TypingTheCurrentNumberReloadsItFromTheTable) {
    p.sys_freq_table[1].t1 = 450.0f;
    keys({'4'});
    enter(1, "460.0\r");
    keys({key_cr});
    type("1\r");
    keys({key_f2});
    main_menu_step(ctx);
    EXPECT_FLOAT_EQ(p.sys_freq_table[1].t1, 450.0f);
    EXPECT_EQ(p.sys_freq_table[1].sys_used, 1);
}

TEST_F(menu_system_keys, InsertAndDeleteActOnTheTableAndDropEdits) {
    for (int i = 1; i <= 3; ++i) {
        p.sys_freq_table[i].sys_used = 1;
        p.sys_freq_table[i].t1 = 450.0f + static_cast<float>(i);
    }
    // On system 2: an edit, then F1 — the edit is lost, 3 moves to 4.
    keys({'4', key_f4});
    enter(1, "460.0\r");
    keys({key_f1, key_esc});
    main_menu_step(ctx);
    EXPECT_FLOAT_EQ(p.sys_freq_table[2].t1, 452.0f);
    EXPECT_EQ(p.sys_freq_table[3].t1, 0.0f);
    EXPECT_FLOAT_EQ(p.sys_freq_table[4].t1, 453.0f);
    EXPECT_EQ(used_system_run(p), 2);
    // F10 on system 1 removes it; systems 2 moves down, 4 stays outside.
    keys({'4', key_f10, key_esc});
    main_menu_step(ctx);
    EXPECT_FLOAT_EQ(p.sys_freq_table[1].t1, 452.0f);
    EXPECT_EQ(used(4), (std::vector<int>{1, 0, 0, 1}));
    EXPECT_FLOAT_EQ(p.sys_freq_table[4].t1, 453.0f);
}

}  // namespace
