// Synthesizer words. The working frequency, the two grid
// candidates and every value we store are single precision, as the radio tool
// always kept them; the divisions in between run in double so each candidate
// is the true nearest grid point (375.945 MHz must give 82 4B 34) and a
// decoded word is rounded to single precision once (537.5 stays 537.5).
#include "encoding/synth_frequency.h"

#include <cfloat>
#include <cmath>
#include <limits>

#include "encoding/rounding.h"

static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<double>::is_iec559,
              "the words depend on IEEE single and double precision");
static_assert(FLT_EVAL_METHOD == 0, "float expressions must not be evaluated wider than float");

namespace {

constexpr float hz_per_mhz = 1000000.0f;
constexpr float lowest_hz = 350000000.0f;
constexpr float highest_hz = 550000000.0f;
constexpr float step_12k5_hz = 12500.0f;
constexpr float step_10k_hz = 10000.0f;
constexpr double rx_offset_hz = -47900000.0;  // first IF: the LO runs 47.9 MHz below
constexpr double on_grid_hz = 1.0;            // closer than this counts as on the grid
constexpr long prescaler_modulus = 64;
constexpr float lowest_mhz = 350.0f;
constexpr float highest_mhz = 550.0f;

constexpr unsigned char step_10k_bit = 0x80;

// The nearest point of one grid, an exact half going up, stored as a float.
float nearest_grid_point(float f, float step) {
    return static_cast<float>(std::floor(static_cast<double>(f) / step + half) * step);
}

// The shared body of the four quantize and check operations; no word when
// synth_bits is null.
int quantize(float* value, unsigned char* synth_bits, bool receive) {
    int return_value = 0;
    float f = static_cast<float>(static_cast<double>(*value) * hz_per_mhz);
    if (synth_bits != nullptr) synth_bits[0] = synth_bits[1] = synth_bits[2] = 0;
    if (*value == 0.0f) return 0;
    // Written so that a NaN is refused as well.
    if (!(f >= lowest_hz && f <= highest_hz)) return 2;
    if (receive) f = static_cast<float>(f + rx_offset_hz);

    const float f_synth_r1 = nearest_grid_point(f, step_12k5_hz);
    const float f_synth_r2 = nearest_grid_point(f, step_10k_hz);
    // A tie takes the 12.5 kHz grid.
    const bool use_10k = std::fabs(static_cast<double>(f_synth_r1) - f) >
                         std::fabs(static_cast<double>(f_synth_r2) - f);
    const float ref = use_10k ? step_10k_hz : step_12k5_hz;
    const float candidate = use_10k ? f_synth_r2 : f_synth_r1;

    if (std::fabs(static_cast<double>(candidate) - f) >= on_grid_hz) {
        return_value = 1;
        const double channel_hz = receive ? candidate - rx_offset_hz : candidate;
        *value = static_cast<float>(channel_hz / hz_per_mhz);
    }
    if (synth_bits == nullptr) return return_value;

    // From f, not the candidate: in double both give the same count.
    const long counts = static_cast<long>(static_cast<double>(f) / ref + half);
    const long a = counts % prescaler_modulus;
    const long n = (counts - a) / prescaler_modulus;
    synth_bits[0] = static_cast<unsigned char>((use_10k ? step_10k_bit : 0) | ((n >> 8) & 0x03));
    synth_bits[1] = static_cast<unsigned char>(n & 0xFF);
    synth_bits[2] = static_cast<unsigned char>((a * 2) & 0xFF);
    return return_value;
}

int decode(float* value, const unsigned char* synth_bits, bool receive) {
    float mhz = static_cast<float>(synth_word_mhz(synth_bits, receive));  // the one rounding
    if (mhz < lowest_mhz || mhz > highest_mhz) mhz = 0.0f;
    *value = mhz;
    return 0;
}

}  // namespace

double synth_word_mhz(const unsigned char* synth_bits, bool receive) {
    if (synth_bits[0] == 0 && synth_bits[1] == 0 && synth_bits[2] == 0) return 0.0;
    const double ref = (synth_bits[0] & step_10k_bit) ? step_10k_hz : step_12k5_hz;
    // Bits 6-2 of byte 0 and bit 0 of byte 2 are not the radio's business.
    const long a = synth_bits[2] >> 1;
    const long n = synth_bits[1] + 256L * (synth_bits[0] & 0x03);
    double f = static_cast<double>(n * prescaler_modulus + a) * ref;
    if (receive) f -= rx_offset_hz;
    return f / hz_per_mhz;
}

double synth_nearest_mhz(float mhz, bool receive) {
    float v = mhz;
    unsigned char word[3];
    if (quantize(&v, word, receive) == 2) return 0.0;
    return synth_word_mhz(word, receive);
}

int tx_freq_quan(float* tx_freq, unsigned char* synth_bits) {
    return quantize(tx_freq, synth_bits, false);
}
int rx_freq_quan(float* rx_freq, unsigned char* synth_bits) {
    return quantize(rx_freq, synth_bits, true);
}
int tx_freq_chk(float* tx_freq) {
    return quantize(tx_freq, nullptr, false);
}
int rx_freq_chk(float* rx_freq) {
    return quantize(rx_freq, nullptr, true);
}
int tx_freq_compute(float* tx_freq, unsigned char* synth_bits) {
    return decode(tx_freq, synth_bits, false);
}
int rx_freq_compute(float* rx_freq, unsigned char* synth_bits) {
    return decode(rx_freq, synth_bits, true);
}
