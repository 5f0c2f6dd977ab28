#include "editors/system_list.h"

#include <vector>

#include "encoding/personality.h"
#include "support/console_fixture.h"
#include "ui/keys.h"

namespace {

class system_list : public console_test {
  protected:
    // Marks system i with t1 = i so a test can tell where every system went.
    void fill_systems(int count, int used) {
        for (int i = 1; i <= count; ++i) {
            p.sys_freq_table[i].t1 = static_cast<float>(i);
            p.sys_freq_table[i].sys_used = i <= used ? 1 : 0;
        }
    }

    // The t1 marks of systems 1..count.
    std::vector<float> marks(int count) {
        std::vector<float> m;
        for (int i = 1; i <= count; ++i) m.push_back(p.sys_freq_table[i].t1);
        return m;
    }

    personality p;
};

TEST_F(system_list, CommandKeysEndTheFormAndLeaveTheRecordAlone) {
    const struct {
        int key;
        int cmd;
    } cases[] = {{key_esc, 1}, {key_f1, 2}, {key_f2, 3}, {key_f3, 4}, {key_f4, 5}, {key_f10, 6}};
    for (const auto& c : cases) {
        sys_freq image{};
        image.t3 = 451.0f;
        int next_sys = -5;
        keys({key_down, c.key});
        EXPECT_EQ(edit_sys_freq(&image, 3, &next_sys), c.cmd);
        EXPECT_EQ(image.t3, 451.0f);
        EXPECT_EQ(next_sys, -5);
        EXPECT_EQ(backend.keys_left(), 0u);
    }
}

// The labels and the legend are the golden screen system_frequencies.
TEST_F(system_list, FormShowsTheSystemAndItsValues) {
    sys_freq image{};
    image.r24 = 455.5f;
    int next_sys = 0;
    keys({key_esc});
    edit_sys_freq(&image, 17, &next_sys);
    EXPECT_TRUE(shows(40, 4, "17", blue, cyan));
    EXPECT_TRUE(shows(69, 14, "455.5000", blue, cyan));
    EXPECT_TRUE(shows(8, 7, "  0.0000", blue, cyan));
    EXPECT_EQ(help_line(), "Type a Carriage Return (CR) to edit this field");
}

TEST_F(system_list, TypedSystemNumberEndsTheFormWithGoto) {
    sys_freq image{};
    int next_sys = 0;
    // A refused number keeps the form on the field; CR enters it again.
    keys({key_cr});
    type("0\r");
    keys({key_cr});
    type("42\r");
    EXPECT_EQ(edit_sys_freq(&image, 3, &next_sys), 7);
    EXPECT_EQ(next_sys, 42);
    // The system being edited is a goto like any other: the loop reloads it.
    keys({key_cr});
    type("3\r");
    EXPECT_EQ(edit_sys_freq(&image, 3, &next_sys), 7);
    EXPECT_EQ(next_sys, 3);
}

TEST_F(system_list, FrequencyTypedIntoTheCopy) {
    sys_freq image{};
    int next_sys = 0;
    keys({key_up, key_cr});  // Up from the system number is 24R
    type("455.0125\r");
    keys({key_down, key_down, key_cr});  // back round to 1T
    type("450.0125\r");
    keys({key_esc});
    EXPECT_EQ(edit_sys_freq(&image, 1, &next_sys), 1);
    EXPECT_FLOAT_EQ(image.r24, 455.0125f);
    EXPECT_FLOAT_EQ(image.t1, 450.0125f);
    EXPECT_TRUE(clock.tones.empty());
    EXPECT_EQ(p.sys_freq_table[1].t1, 0.0f);  // the table is the loop's business
}

TEST_F(system_list, StepsWrapAtBothEnds) {
    const struct {
        int cmd, from, to;
    } cases[] = {{4, 5, 4}, {4, 1, 99}, {5, 5, 6}, {5, 99, 1}, {3, 7, 7}, {0, 7, 7}};
    for (const auto& c : cases) {
        int n = c.from;
        EXPECT_EQ(sys_list_maint(p, c.cmd, &n), 0);
        EXPECT_EQ(n, c.to) << c.cmd << " from " << c.from;
    }
}

TEST_F(system_list, InsertOpensAnEmptySystemAfterTheCurrentOne) {
    fill_systems(99, 5);
    int n = 2;
    sys_list_maint(p, 2, &n);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(marks(6), (std::vector<float>{1, 2, 0, 3, 4, 5}));
    EXPECT_EQ(p.sys_freq_table[3].sys_used, 0);
    EXPECT_EQ(p.sys_freq_table[4].sys_used, 1);
    EXPECT_EQ(p.sys_freq_table[99].t1, 98.0f);  // the old 99 is gone
    // The empty system breaks the run: 4 to 6 are outside it until 3 is saved.
    EXPECT_EQ(used_system_run(p), 2);
}

TEST_F(system_list, InsertAtTheEndOfTheTable) {
    const struct {
        int n;
        float mark98, mark99;
    } cases[] = {{98, 98, 0}, {99, 98, 0}, {97, 0, 98}};
    for (const auto& c : cases) {
        fill_systems(99, 99);
        int n = c.n;
        sys_list_maint(p, 2, &n);
        EXPECT_EQ(n, c.n);
        EXPECT_EQ(p.sys_freq_table[97].t1, 97.0f);
        EXPECT_EQ(p.sys_freq_table[98].t1, c.mark98) << c.n;
        EXPECT_EQ(p.sys_freq_table[99].t1, c.mark99) << c.n;
        EXPECT_EQ(p.sys_freq_table[99].sys_used, c.n == 97 ? 1 : 0) << c.n;
    }
}

TEST_F(system_list, DeleteInsideTheRunClosesTheGap) {
    const struct {
        int n;
        std::vector<float> after;
    } cases[] = {{2, {1, 3, 4, 0, 5}}, {1, {2, 3, 4, 0, 5}}, {4, {1, 2, 3, 0, 5}}};
    for (const auto& c : cases) {
        fill_systems(6, 4);  // 1 to 4 in use, 5 and 6 hold data outside the run
        int n = c.n;
        sys_list_maint(p, 6, &n);
        EXPECT_EQ(n, c.n);
        EXPECT_EQ(marks(5), c.after) << c.n;
        EXPECT_EQ(used_system_run(p), 3) << c.n;
        EXPECT_EQ(p.sys_freq_table[6].t1, 6.0f);
    }
}

TEST_F(system_list, DeleteBeyondTheRunClearsOnlyTheCurrentSystem) {
    fill_systems(8, 3);
    int n = 6;
    sys_list_maint(p, 6, &n);
    EXPECT_EQ(n, 6);
    EXPECT_EQ(marks(8), (std::vector<float>{1, 2, 3, 4, 5, 0, 7, 8}));
    EXPECT_EQ(used_system_run(p), 3);
    // With nothing in use, deleting system 1 clears just system 1.
    fill_systems(3, 0);
    n = 1;
    sys_list_maint(p, 6, &n);
    EXPECT_EQ(marks(3), (std::vector<float>{0, 2, 3}));
}

TEST_F(system_list, DataEnteredWhenAnyFrequencyIsSet) {
    sys_freq s{};
    s.sys_used = 1;
    EXPECT_EQ(sys_data_entered(&s), 0);
    for (int k : {0, 1, 25, 47}) {
        sys_freq one{};
        sys_freq_at(one, k) = 450.0f;
        EXPECT_EQ(sys_data_entered(&one), 1) << k;
    }
}

}  // namespace
