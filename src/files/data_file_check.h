// Whether a file is a data file this radio can take, and what it holds:
// the look a technician takes at a customer's file before loading it or
// programming a radio with it. The file is looked at in a personality of
// its own: nothing else is changed.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct data_file_findings {
    // Why the radio cannot take the file, each reason whole ("not a data
    // file (1024 bytes, a data file has 2048)"); empty when it can.
    std::vector<std::string> refusals;
    // Why the file, loaded, cannot be saved back as it stands; empty when
    // it can (or when it is refused).
    std::string save_back;
    // What it holds, when it is not refused.
    int channels = 0;      // the programmed channel run, 0..50
    int conventional = 0;  // of them conventional
    int trunked = 0;       // and trunked
    int systems = 0;       // the systems in use once loaded (1 up to the largest named)
    int bytes_used = 0;    // of the 2048: header, channel records, repeater table
};

// Why the radio cannot take an image of 2048 bytes, each reason whole;
// empty when it can: the command line's words for every reason of
// image_problems, in its order. Only the bytes are looked at: nothing is
// decoded.
std::vector<std::string> data_file_refusals(const unsigned char* image);

// Looks at size bytes as a data file.
data_file_findings check_data_file(const unsigned char* bytes, std::size_t size);
