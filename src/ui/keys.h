// Key codes as read_char returns them: ordinary keys as their character
// code, extended keys as their scan code with bit 7 set.
#pragma once

#include "platform/key_map.h"

enum key_code : int {
    key_cr = 13,
    key_esc = 27,
    key_f1 = extended_code(scan::f1),  // 187
    key_f2 = extended_code(scan::f2),
    key_f3 = extended_code(scan::f3),
    key_f4 = extended_code(scan::f4),
    key_f10 = extended_code(scan::f10),  // 196
    key_up = extended_code(scan::up),    // 200
    key_left = extended_code(scan::left),
    key_right = extended_code(scan::right),
    key_down = extended_code(scan::down),  // 208
};

// Waits for one key without echo and returns its code.
int read_char();
