// Tone words. The tone the radio really makes is 62.5 kHz divided
// by a whole tick count, so the build moves every CTCSS value onto that tone;
// DPL words are systematic Golay (23,12) code words built by the radio's own
// stepwise parity loop.
#include "encoding/tone_encoding.h"

#include <cmath>

#include "encoding/rounding.h"

namespace {

constexpr float tone_clock_numerator = 4000000.0f;
constexpr float tone_clock_divider = 64.0f;
constexpr float highest_tone_hz = 1000.0f;
constexpr double highest_count = 65535.0;  // the word holds 16 bits of count

constexpr std::uint32_t dpl_start = 0x800;  // bit 11 of every DPL code word
constexpr long dpl_parity_mask = 0x49F;
constexpr int dpl_parity_rounds = 11;

// The tone a tick count produces, rounded once to single precision.
float tone_of_count(unsigned count) {
    return static_cast<float>(tone_clock_numerator /
                              (static_cast<double>(count) * tone_clock_divider));
}

// The shared body of pl_quan and pl_freq_chk; no word when pl_bits is null.
int quantize_tone(float* pl_value, unsigned char* pl_bits) {
    int return_value = 0;
    if (pl_bits != nullptr) pl_bits[0] = pl_bits[1] = pl_bits[2] = 0;
    const float value = *pl_value;
    if (value == 0.0f) return 0;
    // Written so that a NaN is refused as well.
    if (!(value > 0.0f && value <= highest_tone_hz)) return 2;
    const double count =
        std::floor(tone_clock_numerator / (static_cast<double>(value) * tone_clock_divider) + half);
    // A tone this low would wrap its count into some other tone: refuse it.
    if (count > highest_count) return 2;
    const unsigned cycles = static_cast<unsigned>(count);
    const float act_pl = tone_of_count(cycles);
    if (value != act_pl) {
        return_value = 1;
        *pl_value = act_pl;
    }
    if (pl_bits != nullptr) {
        pl_bits[1] = static_cast<unsigned char>(cycles & 0xFF);
        pl_bits[2] = static_cast<unsigned char>(cycles >> 8);
    }
    return return_value;
}

// The one DPL entry rule of the check and the encoder: the octal code of a
// valid entry, or -1. Digits are taken arithmetically, not through text.
int dpl_code_of(float value) {
    if (!(value >= 0.0f && value <= 777.0f) || std::floor(value) != value) return -1;
    int decimal = static_cast<int>(value);
    int code = 0;
    for (int weight = 1; weight <= 64; weight *= 8) {
        const int digit = decimal % 10;
        if (digit > 7) return -1;
        code += digit * weight;
        decimal /= 10;
    }
    bool dpl_ok = false;
    for (const std::uint16_t ok : ok_dpl_codes) dpl_ok = dpl_ok || ok == code;
    return dpl_ok ? code : -1;
}

// The radio's parity loop: round i sets bit i + 12 to the parity of the bits
// of reg under 0x49F << i, parity bits of earlier rounds included.
std::uint32_t dpl_code_word(int code) {
    std::uint32_t reg = dpl_start ^ static_cast<std::uint32_t>(code);
    for (int i = 0; i < dpl_parity_rounds; ++i) {
        const std::uint32_t tmp_long = reg & static_cast<std::uint32_t>(dpl_parity_mask << i);
        for (int j = i; j <= i + 11; ++j) reg ^= ((tmp_long >> j) & 1u) << (i + 12);
    }
    return reg;
}

}  // namespace

int pl_quan(float* pl_value, unsigned char* pl_bits) {
    return quantize_tone(pl_value, pl_bits);
}

int pl_freq_chk(float* pl_value) {
    return quantize_tone(pl_value, nullptr);
}

int pl_tone_compute(float* tone_freq, unsigned char* pl_bits) {
    const unsigned cycles = pl_bits[1] + 256u * pl_bits[2];
    *tone_freq = cycles == 0 ? 0.0f : tone_of_count(cycles);
    return 0;
}

int dpl_quan(float* dpl_value, unsigned char* dpl_bits) {
    dpl_bits[0] = dpl_bits[1] = dpl_bits[2] = 0;
    const int code = dpl_code_of(*dpl_value);
    if (code < 0) return 2;
    const std::uint32_t reg = dpl_code_word(code);
    dpl_bits[0] = static_cast<unsigned char>(reg & 0xFF);
    dpl_bits[1] = static_cast<unsigned char>((reg >> 8) & 0xFF);
    dpl_bits[2] = static_cast<unsigned char>((reg >> 16) & 0xFF);
    return 0;
}

int dpl_chk(float* dpl_value) {
    return dpl_code_of(*dpl_value) < 0 ? 2 : 0;
}

int dpl_tone_compute(float* dpl, unsigned char* dpl_bits) {
    const int dpl_num = dpl_bits[0] + 256 * (dpl_bits[1] & 1);
    // The octal digits of the code, read back as a decimal number.
    const int digits = (dpl_num >> 6) * 100 + ((dpl_num >> 3) & 7) * 10 + (dpl_num & 7);
    *dpl = static_cast<float>(digits);
    return 0;
}
