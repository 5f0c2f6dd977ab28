// printf into a std::string, of any length: for the messages and the lines
// of text the program builds from numbers.
#pragma once

#include <cstdarg>
#include <string>

std::string text_format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string text_vformat(const char* fmt, va_list ap) __attribute__((format(printf, 1, 0)));
