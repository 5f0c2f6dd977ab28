#include "ui/form_state.h"

#include <gtest/gtest.h>

#include "ui/keys.h"

namespace {

// A form of three fields (six states) moved by Up and Down, and the
// two-field form moved by Left and Right.
struct transition {
    int states, prev_key, next_key;
    int from, key, to;
};

constexpr int N6 = 6, N4 = 4;

TEST(form_state, TransitionRule) {
    const transition table[] = {
        // shown field: CR edits it, arrows move, other keys stay
        {N6, key_up, key_down, 0, key_cr, 1},
        {N6, key_up, key_down, 2, key_cr, 3},
        {N6, key_up, key_down, 2, key_up, 0},
        {N6, key_up, key_down, 2, key_down, 4},
        {N6, key_up, key_down, 2, 'x', 2},
        {N6, key_up, key_down, 2, key_f1, 2},
        {N6, key_up, key_down, 2, key_left, 2},
        {N6, key_up, key_down, 0, key_up, 4},    // wraps to the last field
        {N6, key_up, key_down, 4, key_down, 0},  // wraps to the first field
        // edited field: CR edits again, arrows move to the neighbour's shown
        // state, other keys go back to showing the field
        {N6, key_up, key_down, 3, key_cr, 3},
        {N6, key_up, key_down, 3, key_up, 0},
        {N6, key_up, key_down, 3, key_down, 4},
        {N6, key_up, key_down, 3, 'x', 2},
        {N6, key_up, key_down, 1, key_up, 4},
        {N6, key_up, key_down, 5, key_down, 0},
        {N6, key_up, key_down, 5, key_esc, 4},
        // another size and other moving keys
        {N4, key_left, key_right, 0, key_left, 2},
        {N4, key_left, key_right, 2, key_right, 0},
        {N4, key_left, key_right, 3, key_right, 0},
        {N4, key_left, key_right, 1, key_left, 2},
        {N4, key_left, key_right, 1, key_up, 0},
        {N4, key_left, key_right, 2, key_down, 2},
        // a single field
        {2, key_up, key_down, 0, key_up, 0},
        {2, key_up, key_down, 1, key_down, 0},
    };
    for (const auto& t : table)
        EXPECT_EQ(form_next_state(t.from, t.key, t.states, t.prev_key, t.next_key), t.to)
            << "N=" << t.states << " from " << t.from << " key " << t.key;
}

}  // namespace
