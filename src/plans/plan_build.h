// A plan made the personality: the channels and trunked systems it holds
// (and its radio-wide settings when it has them), every value through the
// forms' checks, and the plan as a whole through the image's own rules:
// channels numbered 1 up without a gap or a repeat, at most 50, every
// trunked channel naming a system the plan defines, and all of it within
// the 2048 bytes the writer may fill.
#pragma once

#include <string>

#include "encoding/personality.h"
#include "plans/plan_report.h"
#include "plans/plan_source.h"

// Replaces p's channels and systems with the plan's; the radio-wide
// settings stay as they are unless the plan has its own. Every error is
// told, not only the first. True when there was none, and image (e2_size
// bytes) holds the data file built from p; after an error p holds what
// could be taken and must not be saved.
bool plan_apply(const plan_source& plan, plan_report& report, personality& p, unsigned char* image);

// One channel row checked on its own, as plan_apply checks it, its
// messages told to report; nothing is kept. True when it has no error.
bool plan_check_row(const std::string& file, plan_report& report, bool nearest,
                    const plan_channel_row& row);
