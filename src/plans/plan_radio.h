// The radio-wide settings in a plan, in the units the forms take them:
// the time-out in seconds, the scanner dwell in seconds, channel
// monitoring 0 or 1, and the three internal timings in milliseconds.
#pragma once

#include <string>

#include "plans/plan_check.h"
#include "plans/plan_fields.h"

struct personality;

// The setting of p as the plan writes it.
std::string radio_setting_text(const personality& p, radio_key key);

// The plan's settings into p, each through its form's rule (the time-out
// to 10 s, the dwell to 0.131 s steps, the timings to their steps; a moved
// value is a warning). Every setting must be given. True when all were
// taken; p's settings change only then.
bool check_radio_settings(const plan_checker& pc, const plan_radio& radio, personality& p);
