#include "platform/key_map.h"

#include <cstring>

int alt_scan(int ch) {
    // The rows of the keyboard and the scan code of each row's first key.
    struct key_row {
        const char* keys;
        int first;
    };
    static constexpr key_row rows[] = {
        {"1234567890-=", 0x78},
        {"qwertyuiop[]", 0x10},
        {"asdfghjkl;'`", 0x1E},
        {"\\zxcvbnm,./", 0x2B},
    };
    if (ch == '\r' || ch == '\n') return 0x1C;
    if (ch == '\t') return 0xA5;
    if (ch == 8 || ch == 0x7F) return 0x0E;
    if (ch >= 'A' && ch <= 'Z') ch += 'a' - 'A';
    if (ch <= 0 || ch >= 0x7F) return -1;
    for (const key_row& row : rows)
        if (const char* p = std::strchr(row.keys, ch))
            return row.first + static_cast<int>(p - row.keys);
    return -1;
}

int function_key_scan(int n) {
    // F1 to F10 of each shift state; F11 and F12 came later and sit apart.
    static constexpr int first_of_ten[] = {scan::f1, 0x54, 0x5E, -1, 0x68};
    static constexpr int f11_f12[] = {0x85, 0x87, 0x89, -1, 0x8B};
    if (n < 1 || n > 60) return -1;
    int shift = (n - 1) / 12, k = (n - 1) % 12;
    if (first_of_ten[shift] < 0) return -1;
    return k < 10 ? first_of_ten[shift] + k : f11_f12[shift] + (k - 10);
}
