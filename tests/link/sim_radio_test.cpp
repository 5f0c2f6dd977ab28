#include "../../tools/radio_sim/sim_radio.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Feeds text to the radio; what it answers.
std::string feed(sim::radio& r, const std::string& text) {
    std::string out;
    for (char c : text) r.receive(static_cast<unsigned char>(c), out);
    return out;
}

constexpr const char* program = "0021AB\r0022CD\r0000MB\r0000MB\r";
constexpr const char* read = "\rCCCC00\r";

// The memory stays from a write to the reads after it, so a write can be
// verified; the faults a verify must catch change what is kept or said.
TEST(sim_radio, MemoryStaysFromAWriteToTheReadAndFaultsChangeIt) {
    sim::radio plain;
    EXPECT_EQ(feed(plain, program), "");
    EXPECT_EQ(plain.programmings, 1);
    std::string answer = feed(plain, read);
    EXPECT_EQ(answer.size(), 2048u * 7);
    EXPECT_NE(answer.find("0021AB\r0022CD\r"), std::string::npos);
    EXPECT_EQ(feed(plain, read), answer);  // and again
    EXPECT_EQ(plain.reads, 2);

    sim::radio corrupt;
    corrupt.fault.corrupt = 0x22;
    feed(corrupt, program);
    EXPECT_EQ(corrupt.memory[0x21], 0xAB);
    EXPECT_EQ(corrupt.memory[0x22], 0xCC);
    EXPECT_NE(feed(corrupt, read).find("0022CC\r"), std::string::npos);

    sim::radio mute;
    mute.fault.no_read_answer = true;
    EXPECT_EQ(feed(mute, read).size(), 2048u * 7);  // before a programming it answers
    feed(mute, program);
    EXPECT_EQ(feed(mute, read), "");
    EXPECT_EQ(mute.reads, 2);
    EXPECT_EQ(mute.memory[0x21], 0xAB);
}

}  // namespace
