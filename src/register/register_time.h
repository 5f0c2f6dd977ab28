// The register's times: milliseconds since 1970 in UTC, shown in local
// time with the offset, as the JSON-lines log writes them.
#pragma once

#include <cstdint>
#include <string>

// Now, in milliseconds since 1970.
std::int64_t register_now_ms();

// "2024-05-01T12:34:56.789+02:00" in the local time zone.
std::string register_time_text(std::int64_t ms);
// The same into text, which keeps its room: a long listing makes one
// string for all its times.
void register_time_text(std::int64_t ms, std::string& text);

// A date or a time the person typed, in local time: "2024-05-01",
// "2024-05-01T12:34", "2024-05-01 12:34:56" (also with a 'T'). False, with
// why, for anything else or a day that does not exist.
bool register_parse_time(const std::string& text, std::int64_t& ms, std::string& why);
