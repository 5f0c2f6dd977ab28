#include "platform/cp437.h"

#include <gtest/gtest.h>

TEST(Cp437, FileNamesBetweenTheScreenAndTheSystem) {
    struct {
        const char *screen, *host;
    } cases[] = {
        {"radio.rad", "radio.rad"},
        {"../data/fleet 2.rad", "../data/fleet 2.rad"},
        {"m\x81ller.rad", "m\xC3\xBCller.rad"},  // ü, two bytes
        {"\xE1"
         "eta",
         "\xC3\x9F"
         "eta"},                                   // ß
        {"\xC9\xCD", "\xE2\x95\x94\xE2\x95\x90"},  // frame characters, three bytes
    };
    for (auto c : cases) {
        EXPECT_EQ(cp437_to_utf8(c.screen), c.host) << c.screen;
        EXPECT_EQ(utf8_to_cp437(c.host), c.screen) << c.host;
    }
    // Every byte above 127 comes back as itself.
    for (int b = 0x80; b < 0x100; ++b) {
        const char one[2] = {static_cast<char>(b), 0};
        EXPECT_EQ(utf8_to_cp437(cp437_to_utf8(one)), std::string(one)) << b;
    }
}

TEST(Cp437, SystemNamesTheScreenCannotShow) {
    struct {
        const char *host, *screen;
    } cases[] = {
        {"euro\xE2\x82\xAC", "euro?"},  // a character without a byte
        {"a\xFF"
         "b",
         "a?b"},        // not UTF-8
        {"\xC3", "?"},  // cut short at the end
        {"\xC3"
         "a",
         "?a"},                       // cut short before a letter
        {"\xF0\x9F\x98\x80!", "?!"},  // four bytes, no byte for it
        {"\xC0\xAF", "??"},           // an overlong form
    };
    for (auto c : cases) EXPECT_EQ(utf8_to_cp437(c.host), c.screen) << c.host;
}
