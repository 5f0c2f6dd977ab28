#include "encoding/timers.h"

#include <gtest/gtest.h>

namespace {

struct DwellExample {
    float seconds;
    int result;
    float after;
};

// 0.131 s has no exact double, so every non-zero dwell comes back as 1.
const DwellExample dwell_examples[] = {
    {0.0f, 0, 0.0f},
    {0.5f, 1, static_cast<float>(4 * 0.131)},    // 0.524 s
    {5.0f, 1, static_cast<float>(38 * 0.131)},   // 4.978 s
    {0.131f, 1, static_cast<float>(1 * 0.131)},  // already on a step
    {10.0f, 1, static_cast<float>(76 * 0.131)},  // 9.956 s
    {0.06f, 1, 0.0f},                            // below half a step
    {0.07f, 1, static_cast<float>(0.131)},       // above half a step
};

TEST(Timers, ScanDwell) {
    for (const DwellExample& e : dwell_examples) {
        SCOPED_TRACE(testing::Message() << e.seconds << " s");
        float v = e.seconds;
        EXPECT_EQ(scan_dwell_quan(&v), e.result);
        EXPECT_EQ(v, e.after);
    }
    float v = 0.5f;
    scan_dwell_quan(&v);
    EXPECT_EQ(v, 0.524f);
}

// Every step the form's 0..10 s allows: re-quantizing keeps the value (and,
// the step having no exact double, still reports 1).
TEST(Timers, ScanDwellStepsAreStable) {
    for (int steps = 1; steps <= 76; ++steps) {
        float v = static_cast<float>(steps * 0.131);
        const float on_step = v;
        EXPECT_EQ(scan_dwell_quan(&v), 1) << steps;
        EXPECT_EQ(v, on_step) << steps;
    }
}

struct TimeOutExample {
    int seconds;
    int result;
    int after;
};

const TimeOutExample time_out_examples[] = {
    {0, 0, 0},   {4, 1, 0},   {5, 1, 10},  {14, 1, 10}, {44, 1, 40},
    {45, 1, 50}, {55, 1, 60}, {60, 0, 60}, {30, 0, 30},
};

TEST(Timers, TimeOut) {
    for (const TimeOutExample& e : time_out_examples) {
        int v = e.seconds;
        EXPECT_EQ(time_out_timer_quan(&v), e.result) << e.seconds;
        EXPECT_EQ(v, e.after) << e.seconds;
    }
}

}  // namespace
