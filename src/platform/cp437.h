// Code page 437, the character set of the radio tool's text screens.
#pragma once

// The Unicode character each code page 437 byte shows as; 0 shows a blank.
char32_t cp437_to_unicode(unsigned char c);
// The code page 437 byte of a Unicode character, or -1 when it has none.
int unicode_to_cp437(char32_t u);
