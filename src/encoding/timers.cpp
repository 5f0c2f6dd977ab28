// Radio-wide timers. The dwell step 0.131 s is a double with no
// exact value, so any non-zero dwell comes back rewritten (result 1) even
// when it is already on a step; the forms merely redisplay it.
#include "encoding/timers.h"

#include <climits>
#include <cmath>

#include "encoding/personality.h"
#include "encoding/rounding.h"

namespace {

constexpr int tot_addend_s = time_out_unit_s / 2;
constexpr int tot_step_s = time_out_unit_s;

// The image keeps each service-screen timing in one byte.
constexpr int max_timing_steps = 255;

int half_step(int step_ms) {
    return step_ms / 2;
}

// value / step + 0.5 truncated to a 16-bit count. The form limits the entry
// to 0..10 s; anything that does not fit 16 bits saturates, a NaN counts 0.
int dwell_steps(float value) {
    const double steps = std::trunc(value / dwell_step_s + half);
    if (std::isnan(steps)) return 0;
    if (steps > 32767.0) return 32767;
    if (steps < -32768.0) return -32768;
    return static_cast<int>(steps);
}

}  // namespace

int scan_dwell_quan(float* scan_dwell) {
    const double quantized = dwell_steps(*scan_dwell) * dwell_step_s;
    if (quantized == static_cast<double>(*scan_dwell)) return 0;
    *scan_dwell = static_cast<float>(quantized);
    return 1;
}

int time_out_timer_quan(int* tot) {
    // In long long so the form's 0..60 rule is not needed for defined results;
    // a value too large for the next multiple goes to the largest one that fits.
    long long tot_quan = (static_cast<long long>(*tot) + tot_addend_s) / tot_step_s * tot_step_s;
    if (tot_quan > INT_MAX) tot_quan = INT_MAX / tot_step_s * tot_step_s;
    if (tot_quan == *tot) return 0;
    *tot = static_cast<int>(tot_quan);
    return 1;
}

int ms_steps(int ms, int step_ms) {
    return (ms + half_step(step_ms)) / step_ms;
}

int ms_entry_limit(int step_ms) {
    return max_timing_steps * step_ms + step_ms - 1 - half_step(step_ms);
}
