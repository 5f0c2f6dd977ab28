// Tone words. The radio keeps a CTCSS tone as the 16-bit period of
// the tone in ticks of its 62.5 kHz tone clock (4 MHz / 64), word 00 lo hi,
// and a DPL code as its 23-bit Golay (23,12) code word, least significant
// byte first. A DPL value is the code's three octal digits read as a decimal
// number (code 023 is 23.0). 00 00 00 means no tone.
#pragma once

#include <cstdint>

// The 83 DPL codes the radio accepts, as octal literals (0023 is 19).
inline constexpr int num_dpl_codes = 83;
inline constexpr std::uint16_t ok_dpl_codes[num_dpl_codes] = {
    0023, 0025, 0026, 0031, 0032, 0043, 0047, 0051, 0054, 0065, 0071, 0072, 0073, 0074,
    0114, 0115, 0116, 0125, 0131, 0132, 0134, 0143, 0152, 0155, 0156, 0162, 0165, 0172,
    0174, 0205, 0223, 0226, 0243, 0244, 0245, 0251, 0261, 0263, 0265, 0271, 0306, 0311,
    0315, 0331, 0343, 0346, 0351, 0364, 0365, 0371, 0411, 0412, 0413, 0423, 0431, 0432,
    0445, 0464, 0465, 0466, 0503, 0506, 0516, 0532, 0546, 0565, 0606, 0612, 0624, 0627,
    0631, 0632, 0654, 0662, 0664, 0703, 0712, 0723, 0731, 0732, 0734, 0743, 0754,
};

// CTCSS encode: 0 the tone is 0.0 or exactly what its tick count produces,
// 1 the value was replaced by the tone the radio produces, 2 refused (below
// about 0.954 Hz, where the count overflows 16 bits, or above 1000.0 Hz; word
// 00 00 00, value untouched).
int pl_quan(float* pl_value, unsigned char* pl_bits);
// The field check: the same results and the same rewrite, no word.
int pl_freq_chk(float* pl_value);
// CTCSS decode (the word is only read); a count of 0 gives 0.0. Always 0.
int pl_tone_compute(float* tone_freq, unsigned char* pl_bits);

// DPL encode: 0 a valid code, word written; 2 not a valid code, word 00 00 00.
// Valid: a whole number of at most three decimal digits, all of them octal
// digits, whose octal value is in ok_dpl_codes. The value is not changed.
int dpl_quan(float* dpl_value, unsigned char* dpl_bits);
// The field check, by the same rule: 0 valid, 2 not.
int dpl_chk(float* dpl_value);
// DPL decode from the 9 code bits alone (the word is only read). Always 0.
int dpl_tone_compute(float* dpl, unsigned char* dpl_bits);
