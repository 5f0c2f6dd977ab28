/*
 * Checks two lookups, one from a character and one from a function key number, against tables of
 * scan codes, with -1 as the answer for keys that have none.
 */
#include "platform/key_map.h"

#include <gtest/gtest.h>

TEST(KeyMap, AltKeysGiveTheScanCodesOfTheirKeys) {
    struct {
        int ch, scan;
    } cases[] = {
        {'q', 0x10}, {'Q', 0x10},  {'p', 0x19},  {'y', 0x15},  {'Y', 0x15},
        {'a', 0x1E}, {'l', 0x26},  {'z', 0x2C},  {'m', 0x32},  {'1', 0x78},
        {'9', 0x80}, {'0', 0x81},  {'-', 0x82},  {'=', 0x83},  {'[', 0x1A},
        {'/', 0x35}, {'\r', 0x1C}, {'\t', 0xA5}, {0x7F, 0x0E},
    };
    for (auto c : cases) EXPECT_EQ(alt_scan(c.ch), c.scan) << "key " << c.ch;
    for (int ch : {0, int{' '}, int{'!'}, int{'~'}, 27, 0x80, 0x2500})
        EXPECT_EQ(alt_scan(ch), -1) << "key " << ch;
}

TEST(KeyMap, FunctionKeysOfEveryShiftState) {
    struct {
        int n, scan;
    } cases[] = {
        {1, 0x3B},  {4, 0x3E},  {10, 0x44}, {11, 0x85}, {12, 0x86}, {13, 0x54}, {22, 0x5D},
        {23, 0x87}, {25, 0x5E}, {36, 0x8A}, {49, 0x68}, {58, 0x71}, {60, 0x8C},
    };
    for (auto c : cases) EXPECT_EQ(function_key_scan(c.n), c.scan) << "F" << c.n;
    // These are the edges of the accepted numbers: 36 and 49 have codes in the table above, while
    // 37 and 48 between them do not.
    for (int n : {0, 37, 48, 61}) EXPECT_EQ(function_key_scan(n), -1) << "F" << n;
}
