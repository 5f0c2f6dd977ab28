// Code page 437, the character set of the radio tool's text screens.
#pragma once

#include <string>

// The Unicode character each code page 437 byte shows as; 0 shows a blank.
char32_t cp437_to_unicode(unsigned char c);
// The code page 437 byte of a Unicode character, or -1 when it has none.
int unicode_to_cp437(char32_t u);

// File names: the program keeps and shows them in code page 437, the system
// names files in UTF-8. ASCII passes unchanged both ways; a character that
// has no code page 437 byte, or a byte that is not UTF-8, shows as '?'.
std::string cp437_to_utf8(const char* text);
std::string utf8_to_cp437(const std::string& text);
