// The texts of a plan's values. Numbers are read and written the C
// locale's way whatever the user's locale (a decimal point, no grouping),
// and every value is written so that reading it back gives the very word
// the radio keeps: frequencies in MHz with four decimals as the forms show
// them, CTCSS tones in Hz with one decimal or, where one is not enough to
// tell two of the radio's tones apart, the fewest that are, DPL codes as
// "D023". And the small text helpers every plan reader shares.
#pragma once

#include <cstddef>
#include <string>

// 3 when the text opens with a UTF-8 byte-order mark, which every plan
// reader skips; 0 otherwise.
std::size_t byte_order_mark_size(const std::string& text);
// The text without the blanks (spaces and tabs) around it.
std::string trimmed(const std::string& text);
// The text with its letters in lower case, as names are compared.
std::string lower_case(const std::string& text);

// The whole text (blanks around it allowed, one leading '+') as a finite
// decimal number, rounded once to single precision. False when it is not one.
bool read_float(const std::string& text, float& out);
// The same, kept in double precision (for sums such as a channel's offset).
bool read_double(const std::string& text, double& out);

enum class whole_read { ok, not_whole, not_a_number };
// The whole text as a whole number; a decimal number is not_whole.
whole_read read_whole(const std::string& text, long& out);

// "450.0125", the frequency the radio makes of the value; empty for no
// frequency (0.0).
std::string frequency_text(float mhz, bool receive);
// "67.0", or more decimals where one decimal would give another tone.
std::string ctcss_text(float hz);
// "D023" for a DPL value held as its octal digits read as decimal (23.0).
std::string dpl_text(float value);
// By tone type: empty for none, the CTCSS or the DPL text; empty for a type
// the forms do not know (3 to 7).
std::string tone_text(int type, float value);
// Seconds with three decimals: "4.978".
std::string dwell_text(float seconds);
// A double written shortest, the way the value was typed ("0.6", "146.52").
std::string decimal_text(double value, int decimals);
