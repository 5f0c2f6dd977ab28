// The EEPROM image: the radio's 2048-byte memory, the data file's content
// and the payload of the radio link. The writer builds it from a
// personality; the reader decodes it back. Neither has a screen: each
// front end words the results for itself.
#pragma once

#include <vector>

#include "encoding/personality.h"

enum class image_build_result {
    built,
    table_too_large,  // the repeater table does not fit; the image is incomplete
};

// Builds the image of p. Frequencies and CTCSS tones of p are rewritten to
// the values the radio produces.
image_build_result image_build(personality& p, unsigned char* image);

// Why the radio cannot take an image.
enum class image_fault {
    reference_mismatch,  // the reference divider bytes are not this radio's
    too_many_channels,   // the channel count is above 50 (value: the count)
    system_number,       // a trunked channel names a system above 99 (channel, value: the system)
    repeaters_past_end,  // the repeaters of the largest system named lie past the
                         // image's end (channel, value: the system, table_start, end)
};

struct image_problem {
    image_fault fault;
    int channel = 0;
    int value = 0;
    long table_start = 0;
    long end = 0;  // the address after the system's repeaters
};

// Every reason the radio cannot take the image, in address order (the
// reference first); empty when it can. One rule for every front end.
std::vector<image_problem> image_problems(const unsigned char* image);

// Decodes an image image_problems accepts into p: afterwards p is exactly
// what the image holds (channels after the image's last one unprogrammed,
// their records left alone; systems after the largest one named empty);
// ltr_inv, which the image has no bit for, is p's own.
void image_decode(const unsigned char* image, personality& p);
