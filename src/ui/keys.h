// Key codes as read_char returns them: ordinary keys as their character
// code, extended keys as their scan code with bit 7 set.
#pragma once

enum key_code : int {
    key_cr = 13,
    key_esc = 27,
    key_f1 = 187,
    key_f2 = 188,
    key_f3 = 189,
    key_f4 = 190,
    key_f10 = 196,
    key_up = 200,
    key_left = 203,
    key_right = 205,
    key_down = 208,
};

// Waits for one key without echo and returns its code.
int read_char();
