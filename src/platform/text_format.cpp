/*
 * Formatting runs twice, first to measure and then to write, so the string gets its exact length.
 */
#include "platform/text_format.h"

#include <cstdio>

std::string text_vformat(const char* fmt, va_list ap) {
    va_list again;
    // The measuring pass uses up ap, so the writing pass needs its own copy.
    va_copy(again, ap);
    const int n = std::vsnprintf(nullptr, 0, fmt, ap);
    std::string text(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
    if (n > 0) std::vsnprintf(text.data(), text.size() + 1, fmt, again);
    va_end(again);
    return text;
}

std::string text_format(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string text = text_vformat(fmt, ap);
    va_end(ap);
    return text;
}
