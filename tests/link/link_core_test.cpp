#include "link/link_core.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "encoding/eeprom_image.h"
#include "encoding/personality.h"
#include "link/radio_in_memory.h"
#include "platform/timing.h"
#include "support/random_personality.h"

namespace {

using image_array = unsigned char[e2_size];

// The core alone, on a line in memory and the virtual clock: its pauses
// and the radio's silence cost nothing.
class link_core : public ::testing::Test {
  protected:
    void SetUp() override { timing::set_service(&clock); }
    void TearDown() override { timing::set_service(nullptr); }

    virtual_timing clock;
};

// A character's time on the line at 1200 baud, 8N1.
constexpr long char_us = 10 * 1000000L / 1200;

void random_image(unsigned seed, image_array& image) {
    std::mt19937 rng(seed);
    personality p;
    random_personality(rng, p);
    ASSERT_EQ(image_build(p, image), image_build_result::built);
}

TEST_F(link_core, WriteThenReadGivesBackTheImage) {
    image_array image;
    random_image(3, image);
    const int length = link_image_length(image);
    ASSERT_GT(length, 48);
    // The radio answers at line speed, as a real one does.
    radio_in_memory radio({}, char_us);

    std::vector<link_progress> progress;
    int sent = 0, waited_ms = 0;
    link_options o;
    o.progress = [&](const link_progress& p) { progress.push_back(p); };
    o.trace = [&](link_event e, int value) {
        if (e == link_event::sent) ++sent;
        if (e == link_event::wait) waited_ms += value;
    };
    link_outcome w = link_write(radio, image, length, o);
    EXPECT_EQ(w.result, link_result::done);
    EXPECT_EQ(w.bytes, length);
    EXPECT_EQ(w.records, length + 2);
    EXPECT_EQ(sent, (length + 2) * 7);
    EXPECT_EQ(waited_ms, (length + 2) * 7 * 30 + 850);
    EXPECT_EQ(clock.now_ms(), static_cast<std::uint64_t>(waited_ms));
    ASSERT_EQ(progress.size(), static_cast<std::size_t>(length + 3));
    EXPECT_EQ(progress.front().done, 0);
    EXPECT_EQ(progress.back().done, length + 2);
    EXPECT_EQ(progress.back().total, length + 2);
    ASSERT_EQ(radio.programmings(), 1);

    image_array back;
    std::vector<link_step> steps;
    int received = 0, last_done = 0;
    o = link_options{};
    o.step = [&](link_step s) { steps.push_back(s); };
    o.progress = [&](const link_progress& p) { last_done = p.done; };
    o.trace = [&](link_event e, int) { received += e == link_event::received; };
    link_outcome r = link_read(radio, back, o);
    EXPECT_EQ(r.result, link_result::done);
    EXPECT_EQ(r.bytes, r.expected);
    EXPECT_EQ(r.expected, length);
    EXPECT_EQ(r.records, e2_size);
    EXPECT_EQ(last_done, e2_size);
    EXPECT_EQ(received, e2_size * 7);
    EXPECT_EQ(steps,
              (std::vector<link_step>{link_step::wake, link_step::command, link_step::records}));
    EXPECT_EQ(0, std::memcmp(back, image, e2_size));
}

TEST_F(link_core, ImageLengthFollowsTheImagesOwnDescription) {
    image_array image;
    personality p;
    ASSERT_EQ(image_build(p, image), image_build_result::built);
    EXPECT_EQ(link_image_length(image), 48);
    // Three conventional channels; the systems in use have no table.
    for (int ch = 1; ch <= 3; ++ch) p.mode_array[ch] = 'C';
    p.sys_freq_table[1].sys_used = p.sys_freq_table[2].sys_used = 1;
    ASSERT_EQ(image_build(p, image), image_build_result::built);
    EXPECT_EQ(link_image_length(image), 96);
    // A trunked channel naming system 2 of the two in the table.
    p.mode_array[3] = 'T';
    p.chan[3].ltr = ltr_type{};
    p.chan[3].ltr.sys_num = 2;
    ASSERT_EQ(image_build(p, image), image_build_result::built);
    EXPECT_EQ(link_image_length(image), 96 + 2 * 144);
    // Naming system 5: its words are read, so they are sent, erased.
    p.chan[3].ltr.sys_num = 5;
    ASSERT_EQ(image_build(p, image), image_build_result::built);
    EXPECT_EQ(link_image_length(image), 96 + 5 * 144);
    // A channel count beyond what the memory holds stops at its end.
    std::memset(image, 0xFF, e2_size);
    EXPECT_EQ(link_image_length(image), e2_size);
}

struct fault_case {
    const char* name;
    radio_line_options radio;
    link_result result;
    int bytes, expected;  // -1: not checked
};

radio_line_options with(sim::faults f) {
    radio_line_options o;
    o.fault = f;
    return o;
}

TEST_F(link_core, EveryLineFaultOfAReadGivesItsResult) {
    image_array image;
    random_image(5, image);
    const int length = link_image_length(image);
    // 30 records show the channel count and no channel record.
    const int header_and_channels = 48 + 16 * image[4];
    radio_line_options lost;
    lost.vanish_after_sent = 7 * 30 + 2;
    radio_line_options unplugged = lost;
    unplugged.unplugged = true;
    radio_line_options garbage;
    garbage.answer = "0000C5\r00010G\r";
    const fault_case cases[] = {
        {"silence", with({.silent = true}), link_result::no_answer, 0, 48},
        {"bad terminator", with({.bad_terminator = true}), link_result::read_error, -1, -1},
        {"bad address", with({.bad_address = true}), link_result::read_error, -1, -1},
        {"not hex", garbage, link_result::read_error, 1, 48},
        {"stops after 30", with({.stop_after = 30}), link_result::incomplete, 30,
         header_and_channels},
        {"stops short of the end", with({.stop_after = length - 1}), link_result::incomplete,
         length - 1, length},
        {"line lost mid-read", lost, link_result::line_lost, 30, header_and_channels},
        {"unplugged mid-read", unplugged, link_result::unplugged, 30, header_and_channels},
    };
    for (const auto& c : cases) {
        radio_in_memory radio(c.radio);
        radio.load(image);
        image_array back;
        std::memset(back, 0x11, e2_size);
        link_outcome out = link_read(radio, back, link_options{});
        EXPECT_EQ(out.result, c.result) << c.name;
        EXPECT_EQ(out.step, link_step::records) << c.name;
        if (c.bytes >= 0) {
            EXPECT_EQ(out.bytes, c.bytes) << c.name;
        }
        if (c.expected >= 0) {
            EXPECT_EQ(out.expected, c.expected) << c.name;
        }
        // What came is in place, everything else erased.
        for (int a = 0; a < e2_size; ++a)
            ASSERT_TRUE(back[a] == 0xFF || back[a] == image[a]) << c.name << " @" << a;
    }
}

TEST_F(link_core, LineLostMidWriteSaysHowFarItGot) {
    image_array image;
    random_image(9, image);
    // A line that fails and a device that goes are told apart.
    for (const bool unplugged : {false, true}) {
        radio_line_options o;
        o.vanish_after_received = 7 * 10 + 3;
        o.unplugged = unplugged;
        radio_in_memory radio(o);
        link_outcome out = link_write(radio, image, link_image_length(image), link_options{});
        EXPECT_EQ(out.result, unplugged ? link_result::unplugged : link_result::line_lost);
        EXPECT_GE(out.bytes, 10);
        EXPECT_EQ(out.bytes, out.records);
        // The count says how far the write got, to within the record on its
        // way when the line went: a character the port had sent may still sit
        // in the pseudo-terminal unread when the radio goes, and a record may
        // arrive whole just as the loss is seen.
        const std::size_t received = radio.received().size();
        const std::size_t counted = static_cast<std::size_t>(out.records) * 7;
        EXPECT_GE(received + 7, counted);
        EXPECT_LE(received, counted + 7);
    }
}

// The wake and the read command meet the loss before any record: the
// read ends there, told as the line went.
TEST_F(link_core, ReadThatLosesTheLineBeforeItsRecordsTellsHow) {
    struct loss_case {
        const char* name;
        long after_received;
        bool unplugged;
        link_result result;
        link_step step;
    };
    const loss_case cases[] = {
        {"unplugged at the wake", 0, true, link_result::unplugged, link_step::wake},
        {"failed at the wake", 0, false, link_result::line_lost, link_step::wake},
        {"unplugged in the command", 3, true, link_result::unplugged, link_step::command},
        {"failed in the command", 3, false, link_result::line_lost, link_step::command},
    };
    for (const loss_case& c : cases) {
        radio_line_options o;
        o.vanish_after_received = c.after_received;
        o.unplugged = c.unplugged;
        radio_in_memory radio(o);
        if (c.after_received == 0) radio.vanish_now();
        image_array back;
        const link_outcome out = link_read(radio, back, link_options{});
        EXPECT_EQ(out.result, c.result) << c.name;
        EXPECT_EQ(out.step, c.step) << c.name;
        EXPECT_EQ(out.records, 0) << c.name;
    }
}

// Cancelled while character 20 is on its way: it still goes whole and
// nothing after it does.
TEST_F(link_core, CancelMidWriteStopsAfterTheCharacter) {
    image_array image;
    random_image(11, image);
    radio_in_memory radio;
    int sent = 0;
    link_options o;
    o.trace = [&](link_event e, int) { sent += e == link_event::sent; };
    o.cancel = [&] { return sent >= 20; };
    link_outcome out = link_write(radio, image, link_image_length(image), o);
    EXPECT_EQ(out.result, link_result::cancelled);
    EXPECT_EQ(out.records, 2);
    EXPECT_EQ(out.bytes, 2);
    EXPECT_EQ(radio.received().size(), 20u);
}

TEST_F(link_core, CancelWhileTheWakeOrTheCommandLeaves) {
    const link_step at[] = {link_step::wake, link_step::command};
    for (link_step s : at) {
        radio_in_memory radio;
        link_step now = link_step::write;
        link_options o;
        o.step = [&](link_step n) { now = n; };
        o.cancel = [&] { return now == s; };
        image_array back;
        link_outcome out = link_read(radio, back, o);
        EXPECT_EQ(out.result, link_result::cancelled);
        EXPECT_EQ(out.step, s);
        EXPECT_EQ(radio.received(), s == link_step::wake ? "\r" : "\rCCCC00\r");
    }
}

// The pace runs from the moment the character was seen to have left the
// line: the work the program does after that look (here a cancel test that
// takes 4 ms, as a screen that is drawn does) is part of the 30 ms, not
// added to it. The look while the character is on its way is the
// character's own time on the line.
TEST_F(link_core, ThePaceRunsFromTheCharactersLeavingNotFromTheWorkAfterIt) {
    radio_in_memory radio;
    image_array image;
    std::memset(image, 0x5A, e2_size);
    link_options o;
    o.cancel = [this] {
        clock.advance(4);
        return false;
    };
    link_outcome out = link_write(radio, image, 48, o);
    EXPECT_EQ(out.result, link_result::done);
    EXPECT_EQ(clock.now_ms(), 350u * (4 + 30) + 850);
}

TEST_F(link_core, PaceIsTheCallersAndTheWriteTimeFollowsIt) {
    radio_in_memory radio;
    image_array image;
    std::memset(image, 0x5A, e2_size);
    link_options o;
    o.pace_ms = 45;
    link_outcome out = link_write(radio, image, 48, o);
    EXPECT_EQ(out.result, link_result::done);
    EXPECT_EQ(clock.now_ms(), 350u * 45 + 850);
    // The prescribed time adds each character's 8.33 ms on the line.
    EXPECT_NEAR(link_write_ms_left(0, 50, 30), 350 * 30 + 350 * 10 * 1000 / 1200.0 + 850, 1e-6);
    EXPECT_NEAR(link_write_ms_left(0, 50, 45) - link_write_ms_left(0, 50, 30), 350 * 15, 1e-6);
}

// A radio that answers at line speed takes as long to read as the core
// reckons for the time left, to within the wake and the command (which
// leave the line in memory at once) and the wait for the last records; and
// the core wakes once for several records, not once a character.
TEST_F(link_core, AReadAtLineSpeedTakesTheTimeTheCoreReckons) {
    radio_in_memory radio({}, char_us);
    image_array back;
    const link_outcome r = link_read(radio, back, link_options{});
    ASSERT_EQ(r.result, link_result::done);
    const double command_ms = 8 * char_us / 1000.0;
    EXPECT_NEAR(static_cast<double>(clock.now_ms()) + command_ms, link_read_ms_left(0, e2_size),
                50);
    EXPECT_LT(radio.sleeps, e2_size / 3);
}

}  // namespace
