// A radio's image against the bytes that were sent to it: which addresses
// differ, and what they mean in the technician's terms ("channel 3 Transmit
// Frequency: radio 450.0125, file 450.0250"). Only the bytes a write sends
// are compared; the radio's memory beyond them is not ours.
#pragma once

#include <string>
#include <vector>

// One value that differs, in the technician's terms.
struct verify_value {
    std::string subject;  // "channel 3 Transmit Frequency"
    std::string radio;    // its value in the radio: "450.0125"
    std::string file;     // its value in the image sent: "450.0250"
};

struct verify_report {
    int first_address = -1;  // -1: the same
    int differing_bytes = 0;
    // The first differences, one line each, a field's bytes together:
    // "0x0045 channel 3 Transmit Frequency: radio 450.0125, file 450.0250".
    std::vector<std::string> lines;
    int more_lines = 0;  // differences beyond those told
    // The first value of the first line, told even when max_lines is 0;
    // an empty subject when the images are the same.
    verify_value first;
};

// Compares bytes 0..length-1 of the radio's image with the image sent,
// telling at most max_lines differences. Safe from any number of threads:
// the decode that names the values works on personalities of its own.
verify_report compare_images(const unsigned char* sent, const unsigned char* radio, int length,
                             int max_lines);
