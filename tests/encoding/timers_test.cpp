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

struct StepExample {
    int ms, step_ms, steps;
};

// Half a step or more goes up: 4 ms of 8; of 131 ms, 66 (65.5 and more).
const StepExample step_examples[] = {
    {0, 8, 0},         {3, 8, 0},         {4, 8, 1},      {8, 8, 1},      {11, 8, 1},
    {12, 8, 2},        {2040, 8, 255},    {2043, 8, 255}, {2044, 8, 256}, {65, 131, 0},
    {66, 131, 1},      {131, 131, 1},     {196, 131, 1},  {197, 131, 2},  {19800, 131, 151},
    {33470, 131, 255}, {33471, 131, 256},
};

TEST(Timers, MillisecondSteps) {
    for (const StepExample& e : step_examples)
        EXPECT_EQ(ms_steps(e.ms, e.step_ms), e.steps) << e.ms << " ms in " << e.step_ms;
}

// The entry limit is the last entry whose step still fits the byte.
TEST(Timers, MillisecondEntryLimit) {
    EXPECT_EQ(ms_entry_limit(8), 2043);
    EXPECT_EQ(ms_entry_limit(131), 33470);
    for (int step_ms : {1, 2, 8, 131}) {
        EXPECT_EQ(ms_steps(ms_entry_limit(step_ms), step_ms), 255) << step_ms;
        EXPECT_EQ(ms_steps(ms_entry_limit(step_ms) + 1, step_ms), 256) << step_ms;
    }
}

}  // namespace
