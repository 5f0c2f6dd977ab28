// Radio-wide timers. The radio keeps the scanner dwell time as a
// count of 0.131 s steps and the transmit time-out as a count of 10 s units;
// these quantizers move the entered values onto those steps.
#pragma once

// Dwell time in seconds, rewritten to the nearest whole number of steps:
// 0 the value was exactly on a step (in practice only 0.0), 1 rewritten.
int scan_dwell_quan(float* scan_dwell);

// Time-out in seconds, rounded to the nearest multiple of 10 (5 goes up):
// 0 already a multiple of 10, 1 rewritten.
int time_out_timer_quan(int* tot);
