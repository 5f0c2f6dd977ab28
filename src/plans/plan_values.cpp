/*
 * Turns the text of plan cells into numbers and the radio's values back into text. Reading goes
 * through number_part and std::from_chars, which must use up the whole text, and tells malformed
 * numbers from those out of range. Writing frequencies and CTCSS tones works by trial: the value
 * is encoded to its three-byte word, a candidate text is read back and encoded again, and the text
 * is kept if both words agree. The reading and writing halves therefore depend on each other, and
 * a change to either can alter which text is chosen.
 */
#include "plans/plan_values.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>

#include "encoding/synth_frequency.h"
#include "encoding/tone_encoding.h"

namespace {

std::string_view between_blanks(std::string_view v) {
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
    return v;
}

// The text between blanks, without one leading '+'.
std::string_view number_part(const std::string& text) {
    // The result is a view into text, so the caller's string must outlive it.
    std::string_view v = between_blanks(text);
    // from_chars refuses a leading '+', so one is dropped. It stays in "+", "++5" and "+-5", which
    // are then refused as numbers.
    if (v.size() > 1 && v.front() == '+' && v[1] != '-' && v[1] != '+') v.remove_prefix(1);
    return v;
}

// The power of ten of a number's first significant digit ("1e400" 400,
// "0.001" -3), for a text from_chars has found to be a number.
long long leading_power(std::string_view v) {
    std::size_t i = v.front() == '-' ? 1 : 0;
    long long whole_digits = 0, zeros_after_point = 0;
    bool significant = false;
    // Leading zeros are passed over, so "007" counts one whole digit.
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i)
        if (significant || v[i] != '0') {
            significant = true;
            ++whole_digits;
        }
    if (i < v.size() && v[i] == '.')
        for (++i; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) {
            if (significant) continue;
            if (v[i] == '0')
                ++zeros_after_point;
            else
                significant = true;
        }
    long long exponent = 0;
    if (i < v.size() && (v[i] == 'e' || v[i] == 'E')) {
        ++i;
        const bool negative = i < v.size() && v[i] == '-';
        if (i < v.size() && (v[i] == '-' || v[i] == '+')) ++i;
        // Far beyond any precision; held there so the sum below cannot overflow.
        constexpr long long ceiling = 1'000'000'000'000LL;
        for (; i < v.size(); ++i) exponent = std::min(exponent * 10 + (v[i] - '0'), ceiling);
        if (negative) exponent = -exponent;
    }
    // "250e38" has three whole digits, giving 2 + 38 = 40; "0.05e-44" has one zero after the
    // point, giving -2 - 44 = -46.
    return (whole_digits > 0 ? whole_digits - 1 : -(zeros_after_point + 1)) + exponent;
}

// Parses straight into T, so a float is rounded once and not by way of double. On not_a_number out
// is left alone; on too_large and too_small it is set.
template <class T>
number_read read_number(const std::string& text, T& out) {
    const std::string_view v = number_part(text);
    if (v.empty()) return number_read::not_a_number;
    T value{};
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
    // Tested before the range, so "1e400x" is not a number rather than too large.
    if (end != v.data() + v.size()) return number_read::not_a_number;
    if (ec == std::errc::result_out_of_range) {
        // A number all the same: told by where it lies, never taken as another.
        const bool negative = v.front() == '-';
        // from_chars gives the same error for overflow and underflow. Out-of-range values lie far
        // from 1 on either side, so the sign of the power is enough: 1e39 as a float is too large,
        // 1e-50 too small.
        if (leading_power(v) >= 0) {
            out =
                negative ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity();
            return number_read::too_large;
        }
        out = negative ? -T(0) : T(0);
        return number_read::too_small;
    }
    // from_chars also accepts "inf" and "nan", which are refused here.
    if (ec != std::errc() || !std::isfinite(value)) return number_read::not_a_number;
    out = value;
    return number_read::ok;
}

std::string fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Nine significant digits tell any two floats apart, so this is the fallback when fewer decimals
// do not give the word back.
std::string shortest(float value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

bool same_word(const unsigned char* a, const unsigned char* b) {
    return std::memcmp(a, b, 3) == 0;
}

// True when the text, read and encoded again, gives the same word; receive must be the direction
// the word was made for.
bool gives_frequency_word(const std::string& text, const unsigned char* word, bool receive) {
    float v = 0.0f;
    if (!read_float(text, v)) return false;
    unsigned char again[3];
    if (receive)
        rx_freq_quan(&v, again);
    else
        tx_freq_quan(&v, again);
    return same_word(again, word);
}

bool gives_tone_word(const std::string& text, const unsigned char* word) {
    float v = 0.0f;
    if (!read_float(text, v)) return false;
    unsigned char again[3];
    pl_quan(&v, again);
    return same_word(again, word);
}

}  // namespace

std::size_t byte_order_mark_size(const std::string& text) {
    // A text shorter than three bytes simply compares unequal, so an empty one is fine.
    return text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
}

std::string trimmed(const std::string& text) {
    return std::string(between_blanks(text));
}

std::string lower_case(const std::string& text) {
    std::string l;
    // The unsigned char matters: tolower is undefined for the negative values a plain char can
    // hold.
    for (unsigned char c : text) l += static_cast<char>(std::tolower(c));
    return l;
}

std::string text_refusal(const std::string& text, const text_kind& kind) {
    // A text of exactly the limit passes; one byte more is refused.
    if (kind.size_limit != 0 && text.size() > kind.size_limit)
        return "too large for " + std::string(kind.name) + " (" + std::to_string(text.size()) +
               " bytes)";
    if (std::memchr(text.data(), '\0', text.size()) != nullptr)
        return std::string("not a text file (is it a data file? ") + kind.form + ")";
    return "";
}

number_read read_float_value(const std::string& text, float& out) {
    return read_number(text, out);
}

number_read read_double_value(const std::string& text, double& out) {
    return read_number(text, out);
}

bool read_float(const std::string& text, float& out) {
    // A local takes the result because read_float_value writes an infinity or a zero when out of
    // range, and out must not change then.
    float v = 0.0f;
    if (read_float_value(text, v) != number_read::ok) return false;
    out = v;
    return true;
}

bool read_double(const std::string& text, double& out) {
    double v = 0.0;
    if (read_double_value(text, v) != number_read::ok) return false;
    out = v;
    return true;
}

whole_read read_whole(const std::string& text, long& out) {
    const std::string_view v = number_part(text);
    long value = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
    // A range error counts only if the digits reach the end of the text.
    if (!v.empty() && end == v.data() + v.size()) {
        if (ec == std::errc()) {
            out = value;
            return whole_read::ok;
        }
        if (ec == std::errc::result_out_of_range) return whole_read::out_of_range;
    }
    // Reading as a double sorts the rest: "12.5", "12.0" and "1e3" are not_whole, as is "1e999",
    // while "abc" and an empty text are not_a_number.
    double any = 0.0;
    return read_double_value(text, any) == number_read::not_a_number ? whole_read::not_a_number
                                                                     : whole_read::not_whole;
}

std::string frequency_text(float mhz, bool receive) {
    if (mhz == 0.0f) return "";
    // Encoding works through a pointer to this copy, so mhz keeps its value for the attempts
    // below.
    float v = mhz;
    unsigned char word[3];
    const int result = receive ? rx_freq_quan(&v, word) : tx_freq_quan(&v, word);
    if (result == 2) return fixed(mhz, 4);
    // The word's own frequency, which four decimals hold exactly (single
    // precision would show 537.7400 as 537.7401).
    const std::string text = fixed(synth_word_mhz(word, receive), 4);
    if (gives_frequency_word(text, word, receive)) return text;
    // Reached when the word's own frequency does not encode back to the word; the value as passed
    // is then tried with growing precision.
    for (int decimals = 4; decimals <= 6; ++decimals) {
        std::string more = fixed(mhz, decimals);
        if (gives_frequency_word(more, word, receive)) return more;
    }
    return shortest(mhz);
}

std::string ctcss_text(float hz) {
    if (hz == 0.0f) return "0.0";
    float v = hz;
    unsigned char word[3];
    pl_quan(&v, word);
    // Counts upwards so that the fewest decimals that give the same word win.
    for (int decimals = 1; decimals <= 6; ++decimals) {
        std::string text = fixed(hz, decimals);
        if (gives_tone_word(text, word)) return text;
    }
    return shortest(hz);
}

std::string dpl_text(float value) {
    // Written as a negated range so that NaN fails it too, and tested before the cast to int. 23
    // gives "D023", 23.5 gives "D23.5" and 1000 gives "D1000".
    if (!(value >= 0.0f && value <= 999.0f) || std::floor(value) != value)
        return "D" + shortest(value);
    char text[8];
    std::snprintf(text, sizeof text, "D%03d", static_cast<int>(value));
    return text;
}

std::string tone_text(int type, float value) {
    if (type == 1) return ctcss_text(value);
    if (type == 2) return dpl_text(value);
    return "";
}

std::string dwell_text(float seconds) {
    return fixed(seconds, 3);
}

std::string decimal_text(double value, int decimals) {
    std::string text = fixed(value, decimals);
    // Without a point the zeros are part of the number: "100" would become "1". With one, the loop
    // stops there at the latest.
    if (text.find('.') == std::string::npos) return text;
    while (text.back() == '0') text.pop_back();
    // With four decimals 0.6 goes from "0.6000" to "0.6", and 146 from "146.0000" to "146." and
    // then "146".
    if (text.back() == '.') text.pop_back();
    return text;
}
