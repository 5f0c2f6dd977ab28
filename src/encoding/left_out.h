// What the image leaves out of the personality. The image counts the
// channels from channel 1 up to the first unprogrammed one and the systems
// from system 1 up to the first one not in use, and carries systems only
// when one of its channels is trunked: a channel programmed above an
// unprogrammed one, a system after an unused one, or systems in use with no
// trunked channel are edited and reported but never saved or programmed.
#pragma once

#include <cstddef>
#include <string>

#include "encoding/personality.h"

struct left_out_records {
    bool channel[num_channels + 1];  // programmed, but not in the image
    bool system[num_systems + 1];    // in use, but not in the image
    int channels;                    // how many channels are left out
    int systems;                     // how many systems
};

// What a build of p leaves out.
left_out_records image_left_out(const personality& p);

// The left-out channels and systems in a few words, numbers in runs:
// "channel 5", "channels 5-7, 9 and systems 3-4", "systems 1-2"; empty
// when nothing is left out. Never longer than width: lists that do not fit
// show their first runs and their count ("channels 2, 4, ... (25 in all)")
// or only the count ("25 channels").
std::string left_out_text(const left_out_records& r, std::size_t width);
