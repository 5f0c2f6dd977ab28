#include "link/link_loopback.h"

#include <gtest/gtest.h>

#include <string>

#include "link/loopback_in_memory.h"
#include "platform/timing.h"

namespace {

// The test alone, on a cable in memory and the virtual clock: the read's
// wake pause and the waits for late echoes cost nothing.
class link_loopback_test : public ::testing::Test {
  protected:
    void SetUp() override { timing::set_service(&clock); }
    void TearDown() override { timing::set_service(nullptr); }

    virtual_timing clock;
};

// Every byte value, then the records of a write of 01 23 45 67 89 AB CD EF
// (stopped before the end command), then the read's wake CR and command.
std::string expected_wire() {
    std::string s;
    for (int v = 0; v < 256; ++v) s += static_cast<char>(v);
    s += "000001\r000123\r000245\r000367\r000489\r0005AB\r0006CD\r0007EF\r";
    s += "\rCCCC00\r";
    return s;
}

TEST_F(link_loopback_test, ASoundCableSendsEverythingAndTimesTheRoundTrips) {
    loopback_in_memory cable;
    const loopback_report r = link_loopback(cable, {});
    EXPECT_EQ(r.verdict, loopback_verdict::sound);
    EXPECT_EQ(cable.sent(), expected_wire());
    EXPECT_EQ(r.characters, static_cast<int>(expected_wire().size()));
    EXPECT_EQ(r.echoed, r.characters);
    EXPECT_EQ(r.deadline_ms, 165);
    // 8.3 ms a character on the line, seen on the next whole millisecond.
    EXPECT_EQ(r.median_ms, 9);
    EXPECT_EQ(r.worst_ms, 9);
}

TEST_F(link_loopback_test, AnEchoSlowerThanTheLineStillInTimeIsSound) {
    loopback_cable c;
    c.echo_us = 120000;
    loopback_in_memory cable(c);
    const loopback_report r = link_loopback(cable, {});
    EXPECT_EQ(r.verdict, loopback_verdict::sound);
    EXPECT_EQ(r.median_ms, 120);
    EXPECT_EQ(r.worst_ms, 120);
}

// The first fault ends the test: the character at fault, what came back
// instead, where it was, and how many came back right before it.
TEST_F(link_loopback_test, TheFirstFaultIsNamed) {
    struct fault_case {
        const char* name;
        loopback_cable cable;
        loopback_verdict verdict;
        int sent, received;
        loopback_part part;
        int position, echoed;
    };
    auto cable = [](auto set) {
        loopback_cable c;
        set(c);
        return c;
    };
    const fault_case cases[] = {
        {"damaged byte", cable([](loopback_cable& c) { c.damaged = 0x41; }),
         loopback_verdict::damaged, 0x41, 0x51, loopback_part::bytes, 0x41, 0x41},
        {"dropped byte", cable([](loopback_cable& c) { c.dropped = 0x41; }),
         loopback_verdict::missing, 0x41, -1, loopback_part::bytes, 0x41, 0x41},
        {"slow echo", cable([](loopback_cable& c) { c.echo_us = 300000; }), loopback_verdict::late,
         0x00, 0x00, loopback_part::bytes, 0, 0},
        // The doubled CR is taken for the echo of the next value.
        {"doubled byte", cable([](loopback_cable& c) { c.doubled = 0x0D; }),
         loopback_verdict::damaged, 0x0E, 0x0D, loopback_part::bytes, 0x0E, 0x0E},
        // The 303rd character is the 47th of the records, the 'C' of "0006CD\r".
        {"gone in the records", cable([](loopback_cable& c) { c.vanish_after = 303; }),
         loopback_verdict::line_lost, 'C', -1, loopback_part::records, 46, 302},
        {"stray character at the end", cable([](loopback_cable& c) { c.stray_after = 320; }),
         loopback_verdict::extra, -1, 0x00, loopback_part::read_command, -1, 320},
    };
    for (const fault_case& f : cases) {
        SCOPED_TRACE(f.name);
        loopback_in_memory line(f.cable);
        const loopback_report r = link_loopback(line, {});
        EXPECT_EQ(r.verdict, f.verdict);
        EXPECT_EQ(r.sent, f.sent);
        EXPECT_EQ(r.received, f.received);
        EXPECT_EQ(r.part, f.part);
        EXPECT_EQ(r.position, f.position);
        EXPECT_EQ(r.echoed, f.echoed);
        // Nothing is sent after the character at fault.
        EXPECT_EQ(line.sent(), expected_wire().substr(0, line.sent().size()));
        if (f.verdict != loopback_verdict::extra) {
            EXPECT_EQ(line.sent().size(), static_cast<std::size_t>(f.echoed + 1));
        }
    }
}

TEST_F(link_loopback_test, ALateEchoIsToldWithItsTime) {
    loopback_cable c;
    c.echo_us = 300000;
    loopback_in_memory cable(c);
    const loopback_report r = link_loopback(cable, {});
    ASSERT_EQ(r.verdict, loopback_verdict::late);
    EXPECT_EQ(r.late_ms, 300);
    EXPECT_EQ(r.median_ms, 0);  // none came back in time
}

// A cancel stops the test in each of its parts, the records and the read
// command included, which the link core sends.
TEST_F(link_loopback_test, ACancelStopsItInEveryPart) {
    const struct {
        std::size_t after;
        loopback_part part;
    } cases[] = {{10, loopback_part::bytes},
                 {270, loopback_part::records},
                 {313, loopback_part::read_command}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.after);
        loopback_in_memory cable;
        loopback_options o;
        o.cancel = [&] { return cable.sent().size() >= k.after; };
        const loopback_report r = link_loopback(cable, o);
        EXPECT_EQ(r.verdict, loopback_verdict::cancelled);
        EXPECT_EQ(r.part, k.part);
        EXPECT_EQ(cable.sent().size(), k.after);
    }
}

}  // namespace
