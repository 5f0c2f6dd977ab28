/*
 * Drops the state to even first, so shown and edited fields follow the same moves.
 */
#include "ui/form_state.h"

#include "ui/keys.h"

int form_next_state(int state, int key, int num_states, int prev_key, int next_key) {
    const int shown = state - state % 2;  // the field's display state
    if (key == key_cr) return shown + 1;
    // Of 6 states, 0 and 1 both wrap to 4.
    if (key == prev_key) return shown >= 2 ? shown - 2 : shown - 2 + num_states;
    if (key == next_key) return (shown + 2) % num_states;
    return shown;
}
