// Keys a terminal sends as sequences, given the scan codes the program's
// keyboard would have reported for them.
#pragma once

// The keyboard's scan codes of the extended keys the program knows: the one
// table the terminal backend, the scripted backend and the key codes of
// read_char (scan code + 128) all come from.
namespace scan {
inline constexpr int shift_tab = 0x0F;
inline constexpr int f1 = 0x3B;  // F1..F10 follow one another
inline constexpr int f2 = 0x3C;
inline constexpr int f3 = 0x3D;
inline constexpr int f4 = 0x3E;
inline constexpr int f10 = 0x44;
inline constexpr int home = 0x47;
inline constexpr int up = 0x48;
inline constexpr int page_up = 0x49;
inline constexpr int left = 0x4B;
inline constexpr int right = 0x4D;
inline constexpr int end = 0x4F;
inline constexpr int down = 0x50;
inline constexpr int page_down = 0x51;
inline constexpr int insert = 0x52;
inline constexpr int del = 0x53;
}  // namespace scan

// The extended keys besides F1..F10: the cursor and editing keys.
inline constexpr int cursor_key_scans[] = {
    scan::shift_tab, scan::up,      scan::down,      scan::left,   scan::right, scan::home,
    scan::end,       scan::page_up, scan::page_down, scan::insert, scan::del,
};

// The code read_char gives for an extended key.
constexpr int extended_code(int scan_code) {
    return scan_code + 128;
}

// True when read_char's code k stands for an extended key the keyboard
// sends: the function keys F1..F10 and the cursor keys.
constexpr bool is_extended_code(int k) {
    const int s = k - 128;
    if (s >= scan::f1 && s <= scan::f10) return true;
    for (const int c : cursor_key_scans)
        if (c == s) return true;
    return false;
}

// The scan code of Alt with the key that types `ch` (a terminal sends Alt+key
// as ESC and the key), or -1 when the keyboard had no such Alt key. Upper and
// lower case letters give the same code; Enter, Tab and Backspace have codes
// of their own.
int alt_scan(int ch);

// The scan code of function key n as a terminal numbers them: 1 to 12 plain,
// 13 to 24 with Shift, 25 to 36 with Ctrl, 49 to 60 with Alt; -1 for the rest.
int function_key_scan(int n);
