/*
 * Pins the exact text of a serial trace: how one character is spelled, and how a radio_trace
 * gathers notes and events, in the order they are added, below one header line.
 */
#include "fleet/radio_trace.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(RadioTrace, CharactersInHexAndText) {
    EXPECT_EQ(trace_character('0'), "30 '0'");
    EXPECT_EQ(trace_character('M'), "4D 'M'");
    EXPECT_EQ(trace_character('\r'), "0D CR");
    EXPECT_EQ(trace_character('\n'), "0A LF");
    EXPECT_EQ(trace_character(0xFF), "FF");
    EXPECT_EQ(trace_character(0x01), "01");
}

TEST(RadioTrace, EveryEventWithItsTimeAndPort) {
    radio_trace t("2024-05-01T12:00:00.000+00:00", 1000000);
    t.note("COM1", "write 48 bytes", 1000000);
    // Clock readings count microseconds, and the constructor's 1000000 is the zero: 1000250 prints
    // as 0.000250 and 2500000 as 1.500000, whichever port it is.
    t.event("COM1", link_event::sent, '0', 1000250);
    t.event("COM1", link_event::wait, 30, 1000300);
    t.event("COM2", link_event::received, '\r', 2500000);
    t.event("COM2", link_event::timed_out, 1099, 3600000);
    EXPECT_EQ(t.text(),
              "# qor serial trace, started 2024-05-01T12:00:00.000+00:00; seconds since then, "
              "port, > sent, < received\n"
              "     0.000000 COM1 -- write 48 bytes\n"
              "     0.000250 COM1 > 30 '0'\n"
              "     0.000300 COM1 wait 30 ms\n"
              "     1.500000 COM2 < 0D CR\n"
              "     2.600000 COM2 timed out after 1099 ms\n");
}

}  // namespace
