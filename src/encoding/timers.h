// Radio-wide timers. The radio keeps the scanner dwell time as a
// count of 0.131 s steps, the transmit time-out as a count of 10 s units and
// the service screen's three timings as counts of steps of some ms; these
// quantizers move the entered values onto those steps.
#pragma once

// Dwell time in seconds, rewritten to the nearest whole number of steps:
// 0 the value was exactly on a step (in practice only 0.0), 1 rewritten.
int scan_dwell_quan(float* scan_dwell);

// Time-out in seconds, rounded to the nearest multiple of 10 (5 goes up):
// 0 already a multiple of 10, 1 rewritten.
int time_out_timer_quan(int* tot);

// A timing typed in ms and kept in steps of step_ms: the nearest step, half
// a step or more going up (of a 131 ms step, 66 ms goes up, 65 does not).
int ms_steps(int ms, int step_ms);

// The largest entry in ms whose nearest step still fits the image's byte
// (255 steps), so an entry beyond it is refused instead of wrapping to a
// small step count.
int ms_entry_limit(int step_ms);
