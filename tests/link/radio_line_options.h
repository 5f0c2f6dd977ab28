// How a simulated radio behaves on its line, for the radio on a
// pseudo-terminal (radio_on_pty.h) and the radio in memory
// (radio_in_memory.h) alike.
#pragma once

#include <string>

#include "../../tools/radio_sim/sim_radio.h"

struct radio_line_options {
    sim::faults fault;
    // When set, the radio answers a read command with exactly this.
    const char* answer = nullptr;
    // The device goes away once this many characters were received
    // (-1: never), or once this many were sent back.
    long vanish_after_received = -1;
    long vanish_after_sent = -1;
    // How the line in memory goes: as an unplugged device (serial_unplugged)
    // or as a line that fails while the device stays (serial_line_lost). A
    // pseudo-terminal's radio goes as a device does, whatever this says.
    bool unplugged = false;
};

// What the radio answers to the character c: its own answer, or the
// scripted one in its place.
inline std::string radio_line_reply(sim::radio& radio, const radio_line_options& o,
                                    unsigned char c) {
    std::string reply;
    radio.receive(c, reply);
    if (!reply.empty() && o.answer) reply = o.answer;
    return reply;
}
