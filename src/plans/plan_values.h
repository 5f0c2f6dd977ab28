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

// What a file read as text is, for the messages that refuse one.
struct text_kind {
    const char* name;        // "a channel plan"
    const char* form;        // "a plan is CSV or JSON text"
    std::size_t size_limit;  // bytes; 0 for no limit of its own
};
// A plan is a few kilobytes; anything far larger is no plan.
inline constexpr text_kind plan_text{"a channel plan", "a plan is CSV or JSON text", 4u << 20};
// Why the text cannot be read as that kind of file at all (too large, or a
// NUL byte, which no text holds); empty when it can.
std::string text_refusal(const std::string& text, const text_kind& kind);

// The text without the blanks (spaces and tabs) around it.
std::string trimmed(const std::string& text);
// The text with its letters in lower case, as names are compared.
std::string lower_case(const std::string& text);

// How a text reads as a number. too_large and too_small are numbers
// written well that the precision asked for cannot hold: larger than it
// goes, or not zero but nearer to zero than it goes. No field of a plan
// takes the first; only a field whose range holds values near zero takes
// the second.
enum class number_read { ok, too_large, too_small, not_a_number };

// The whole text (blanks around it allowed, one leading '+') as a finite
// decimal number, rounded once to single precision. Out of range, out is
// an infinity or a zero of the number's sign.
number_read read_float_value(const std::string& text, float& out);
// The same, kept in double precision (for sums such as a channel's offset).
number_read read_double_value(const std::string& text, double& out);
// True, with out set, when read_float_value or read_double_value reads
// the text as ok; out is left alone otherwise.
bool read_float(const std::string& text, float& out);
bool read_double(const std::string& text, double& out);

enum class whole_read { ok, out_of_range, not_whole, not_a_number };
// The whole text as a whole number; a decimal number is not_whole, and
// digits beyond what a long holds are out_of_range.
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
