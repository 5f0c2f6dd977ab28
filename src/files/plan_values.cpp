/*
 * Reads the numbers written in plan files and turns values back into text. Reading goes through
 * one strict parser that fails on anything left over after the number. Frequencies and CTCSS tones
 * are written by trial: a candidate text is read back and encoded again, and it is kept when it
 * yields the same three-byte word as the value itself.
 */
#include "files/plan_values.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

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
    std::string_view v = between_blanks(text);
    // std::from_chars accepts no plus sign, so one is dropped here. "+-5", "++5" and a lone "+"
    // keep theirs and fail.
    if (v.size() > 1 && v.front() == '+' && v[1] != '-' && v[1] != '+') v.remove_prefix(1);
    return v;
}

// out changes only on success. "12 MHz" fails because the parse stops at the blank, and "inf" and
// "nan" are refused although std::from_chars reads them.
template <class T>
bool read_number(const std::string& text, T& out) {
    const std::string_view v = number_part(text);
    if (v.empty()) return false;
    T value{};
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
    if (ec != std::errc() || end != v.data() + v.size() || !std::isfinite(value)) return false;
    out = value;
    return true;
}

std::string fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Nine significant digits are enough to give back any finite float exactly.
std::string shortest(float value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

bool same_word(const unsigned char* a, const unsigned char* b) {
    return std::memcmp(a, b, 3) == 0;
}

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
    return text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
}

std::string trimmed(const std::string& text) {
    return std::string(between_blanks(text));
}

std::string lower_case(const std::string& text) {
    std::string l;
    // std::tolower is undefined for negative values other than EOF, hence the unsigned character.
    for (unsigned char c : text) l += static_cast<char>(std::tolower(c));
    return l;
}

bool read_float(const std::string& text, float& out) {
    return read_number(text, out);
}

bool read_double(const std::string& text, double& out) {
    return read_number(text, out);
}

whole_read read_whole(const std::string& text, long& out) {
    const std::string_view v = number_part(text);
    long value = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
    if (!v.empty() && ec == std::errc() && end == v.data() + v.size()) {
        out = value;
        return whole_read::ok;
    }
    // "12.0" is a number but not whole, and so is a whole number too large for a long; "abc" is
    // not a number.
    double any = 0.0;
    return read_double(text, any) ? whole_read::not_whole : whole_read::not_a_number;
}

std::string frequency_text(float mhz, bool receive) {
    if (mhz == 0.0f) return "";
    // Encoded through a copy, so that the texts below still start from the caller's value.
    float v = mhz;
    unsigned char word[3];
    const int result = receive ? rx_freq_quan(&v, word) : tx_freq_quan(&v, word);
    if (result == 2) return fixed(mhz, 4);
    // The word's own frequency, which four decimals hold exactly (single
    // precision would show 537.7400 as 537.7401).
    const std::string text = fixed(synth_word_mhz(word, receive), 4);
    if (gives_frequency_word(text, word, receive)) return text;
    // When the word's own frequency does not encode back to the word, the given value is tried
    // with four to six decimals, then with all its digits.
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
    // Takes the fewest decimals that keep the word; 100 Hz gives "100.0" at the first try.
    for (int decimals = 1; decimals <= 6; ++decimals) {
        std::string text = fixed(hz, decimals);
        if (gives_tone_word(text, word)) return text;
    }
    return shortest(hz);
}

std::string dpl_text(float value) {
    // Written as a negated range so that NaN fails it too. 23 gives "D023" and 23.5 gives "D23.5";
    // the limit of 999 also keeps the code within the buffer below.
    if (!(value >= 0.0f && value <= 999.0f) || std::floor(value) != value)
        return "D" + shortest(value);
    char text[8];
    std::snprintf(text, sizeof text, "D%03d", static_cast<int>(value));
    return text;
}

std::string tone_text(int type, float value) {
    if (type == 1) return ctcss_text(value);
    if (type == 2) return dpl_text(value);
    // Types other than 1 and 2 have no tone to show.
    return "";
}

std::string dwell_text(float seconds) {
    return fixed(seconds, 3);
}

std::string decimal_text(double value, int decimals) {
    std::string text = fixed(value, decimals);
    // Without a point the zeros belong to the number: 100 with no decimals must not become 1. With
    // two decimals 12.5 gives "12.5" and 12 gives "12".
    if (text.find('.') == std::string::npos) return text;
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text;
}
