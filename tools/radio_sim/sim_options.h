// The simulator's command line: how many radios, where their links and
// files go, how fast they answer, and each radio's memory and faults.
#pragma once

#include <string>
#include <vector>

#include "sim_radio.h"

namespace sim {

// What one radio starts with.
struct radio_settings {
    std::string image;  // its memory from this 2048-byte file (empty: erased)
    faults fault;
    long vanish_after = -1;  // the device goes away after this many received characters
    // A cable with transmit and receive joined instead of a radio: every
    // character received is sent back, but for the one value damaged (bit 4
    // flipped: 0x41 comes back as 0x51) and the one dropped.
    bool loopback = false;
    long corrupt_echo = -1;
    long drop_echo = -1;
};

struct options {
    int count = 0;     // 0: one radio, its link and files named exactly as given
    std::string link;  // the link, or with a count the prefix of the links
    std::string save;  // likewise for the saved memory
    std::string log;   // likewise for the log of received characters
    long baud = 1200;
    bool fast = false;
    bool help = false;  // --help (or -h) came: the usage is all that is due
    std::vector<radio_settings> radios;  // one per radio

    int radio_count() const { return count > 0 ? count : 1; }
    // The link, saved-memory or log name of radio i (0-based): the name
    // itself for a single radio, the prefix and the radio's number with a
    // count. Empty when the option was not given.
    std::string name_for(const std::string& given, int i) const;
};

constexpr int max_radios = 64;

extern const char* const usage;

// Parses argv into o; false for anything it does not know or a bad value,
// with error naming the option ("--baud: \"x\" is not a speed in baud
// (1 or more)"); the usage is then due. Everything after --help is left
// unread.
bool parse(int argc, char** argv, options& o, std::string& error);

}  // namespace sim
