// The one rule every form walks its fields by. A form of F fields has the
// states 0 .. num_states - 1, num_states = 2F: field k is shown in state 2k
// (the cursor rests on it) and edited in state 2k + 1. A form differs from
// another only in its number of states and in the keys that move to the
// previous and the next field.
#pragma once

// The state after `key` in `state` (0 <= state < num_states, num_states
// even and at least 2):
//   shown field  2k:     CR edits it (2k + 1); prev_key and next_key move to
//                        the neighbouring field; any other key stays.
//   edited field 2k + 1: CR edits it again; prev_key and next_key move to the
//                        neighbouring field's shown state; any other key goes
//                        back to showing the same field (2k).
// Both moves wrap, from the first field to the last and back. Keys that end
// a form (ESC, the function keys) are the form's business, not the rule's.
int form_next_state(int state, int key, int num_states, int prev_key, int next_key);
