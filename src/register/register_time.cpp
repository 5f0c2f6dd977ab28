/*
 * Reads the system clock and converts between UTC milliseconds and local time as text, in both
 * directions. Output goes through localtime_r and a fixed template that is overwritten digit by
 * digit; input is checked for its shape first, then for being a real date by letting mktime
 * normalize it and comparing. Both directions depend on the time zone of the process.
 */
#include "register/register_time.h"

#include <sys/time.h>
#include <time.h>

std::int64_t register_now_ms() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::string register_time_text(std::int64_t ms) {
    std::string text;
    register_time_text(ms, text);
    return text;
}

void register_time_text(std::int64_t ms, std::string& text_out) {
    // Floor division, so a time before 1970 keeps its milliseconds positive.
    std::int64_t seconds = ms / 1000, milli = ms % 1000;
    // For -1 ms the division gives 0 s and -1 ms; this makes it -1 s and 999 ms, shown as
    // 23:59:59.999 UTC the day before.
    if (milli < 0) {
        milli += 1000;
        seconds -= 1;
    }
    const time_t t = static_cast<time_t>(seconds);
    tm local{};
    localtime_r(&t, &local);
    // Seconds east of UTC into minutes: 19800 becomes 330, written +05:30. The sign is taken off
    // first so that both parts come out positive.
    const long offset = local.tm_gmtoff / 60;
    const long away = offset < 0 ? -offset : offset;
    // Digit by digit: history writes one for every line.
    char text[] = "0000-00-00T00:00:00.000+00:00";
    // Fills from the last digit backwards, padding with zeros; digits beyond the width are
    // dropped.
    auto put = [&text](int at, long value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            text[at + i] = static_cast<char>('0' + value % 10);
    };
    put(0, local.tm_year + 1900L, 4);
    put(5, local.tm_mon + 1L, 2);
    put(8, local.tm_mday, 2);
    put(11, local.tm_hour, 2);
    put(14, local.tm_min, 2);
    put(17, local.tm_sec, 2);
    put(20, static_cast<long>(milli), 3);
    text[23] = offset < 0 ? '-' : '+';
    put(24, away / 60, 2);
    put(27, away % 60, 2);
    text_out.assign(text, sizeof text - 1);
}

namespace {

// Whether text has the shape, digit for digit: 'd' a digit, 'T' a 'T' or a
// space, anything else itself.
bool shaped(const std::string& text, const char* shape) {
    std::size_t i = 0;
    for (; shape[i] != 0; ++i) {
        if (i >= text.size()) return false;
        const char c = text[i];
        if (shape[i] == 'd' ? (c < '0' || c > '9')
                            : shape[i] == 'T' ? (c != 'T' && c != ' ') : c != shape[i])
            return false;
    }
    // Text longer than the shape fails here.
    return i == text.size();
}

int number(const std::string& text, std::size_t at, std::size_t digits) {
    int n = 0;
    // Stops at the end of the text, so a date alone gives 0 for hour, minute and second. The
    // digits were checked by shaped.
    for (std::size_t i = at; i < at + digits && i < text.size(); ++i) n = n * 10 + (text[i] - '0');
    return n;
}

}  // namespace

bool register_parse_time(const std::string& text, std::int64_t& ms, std::string& why) {
    const bool good_shape = shaped(text, "dddd-dd-dd") || shaped(text, "dddd-dd-ddTdd:dd") ||
                            shaped(text, "dddd-dd-ddTdd:dd:dd");
    bool good = false;
    if (good_shape) {
        tm local{};
        local.tm_year = number(text, 0, 4) - 1900;
        local.tm_mon = number(text, 5, 2) - 1;
        local.tm_mday = number(text, 8, 2);
        local.tm_hour = number(text, 11, 2);
        local.tm_min = number(text, 14, 2);
        local.tm_sec = number(text, 17, 2);
        // Lets mktime find out whether summer time applies on that day.
        local.tm_isdst = -1;
        // Kept because mktime overwrites its argument: an hour of 24 or a minute of 60 would be
        // carried over and no longer be seen in local.
        const tm asked = local;
        const time_t t = mktime(&local);
        // mktime moves 31 April to 1 May: such a day is no day.
        good = t != static_cast<time_t>(-1) && local.tm_year == asked.tm_year &&
               local.tm_mon == asked.tm_mon && local.tm_mday == asked.tm_mday &&
               asked.tm_hour < 24 && asked.tm_min < 60 && asked.tm_sec < 60;
        if (good) ms = static_cast<std::int64_t>(t) * 1000;
    }
    if (!good)
        why = "'" + text + "' is no date; give YYYY-MM-DD or YYYY-MM-DDTHH:MM[:SS], in local time";
    return good;
}
