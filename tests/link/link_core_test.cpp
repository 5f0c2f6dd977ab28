#include "link/link_core.h"

#include <gtest/gtest.h>
#include <termios.h>

#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "encoding/eeprom_image.h"
#include "encoding/personality.h"
#include "link/radio_on_pty.h"
#include "platform/timing.h"
#include "support/random_personality.h"

namespace {

using image_array = unsigned char[e2_size];

// The core alone, on the virtual clock: its pauses cost nothing, the line
// and the radio's silence are real.
class link_core : public ::testing::Test {
  protected:
    void SetUp() override { timing::set_service(&clock); }
    void TearDown() override { timing::set_service(nullptr); }

    serial_port* open(radio_on_pty& radio) {
        link_open_info info;
        serial_port* port = link_open(radio.path().c_str(), 0, &info);
        EXPECT_NE(port, nullptr) << link_open_failure(radio.path().c_str(), info);
        return port;
    }

    virtual_timing clock;
};

void random_image(unsigned seed, image_array& image) {
    std::mt19937 rng(seed);
    random_personality(rng);
    ASSERT_EQ(image_build(image), 0);
}

TEST_F(link_core, WriteThenReadGivesBackTheImage) {
    image_array image;
    random_image(3, image);
    const int length = link_image_length(image);
    ASSERT_GT(length, 48);
    radio_on_pty radio;
    serial_port* port = open(radio);
    ASSERT_NE(port, nullptr);

    std::vector<link_progress> progress;
    int sent = 0, waited_ms = 0;
    link_options o;
    o.progress = [&](const link_progress& p) { progress.push_back(p); };
    o.trace = [&](link_event e, int value) {
        if (e == link_event::sent) ++sent;
        if (e == link_event::wait) waited_ms += value;
    };
    link_outcome w = link_write(port, image, length, o);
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
    ASSERT_TRUE(radio.wait_programmings(1));

    image_array back;
    std::vector<link_step> steps;
    int received = 0, last_done = 0;
    o = link_options{};
    o.step = [&](link_step s) { steps.push_back(s); };
    o.progress = [&](const link_progress& p) { last_done = p.done; };
    o.trace = [&](link_event e, int) { received += e == link_event::received; };
    link_outcome r = link_read(port, back, o);
    serial_close(port, 0);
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
    personality_clear();
    ASSERT_EQ(image_build(image), 0);
    EXPECT_EQ(link_image_length(image), 48);
    // Three conventional channels; the systems in use have no table.
    for (int ch = 1; ch <= 3; ++ch) mode_array[ch] = 'C';
    sys_freq_table[1].sys_used = sys_freq_table[2].sys_used = 1;
    ASSERT_EQ(image_build(image), 0);
    EXPECT_EQ(link_image_length(image), 96);
    // A trunked channel naming system 2 of the two in the table.
    mode_array[3] = 'T';
    chan[3].ltr = ltr_type{};
    chan[3].ltr.sys_num = 2;
    ASSERT_EQ(image_build(image), 0);
    EXPECT_EQ(link_image_length(image), 96 + 2 * 144);
    // Naming system 5: its words are read, so they are sent, erased.
    chan[3].ltr.sys_num = 5;
    ASSERT_EQ(image_build(image), 0);
    EXPECT_EQ(link_image_length(image), 96 + 5 * 144);
    // A channel count beyond what the memory holds stops at its end.
    std::memset(image, 0xFF, e2_size);
    EXPECT_EQ(link_image_length(image), e2_size);
}

struct fault_case {
    const char* name;
    radio_on_pty::options radio;
    link_result result;
    int bytes, expected;  // -1: not checked
};

radio_on_pty::options with(sim::faults f) {
    radio_on_pty::options o;
    o.fault = f;
    return o;
}

TEST_F(link_core, EveryLineFaultOfAReadGivesItsResult) {
    image_array image;
    random_image(5, image);
    const int length = link_image_length(image);
    // 30 records show the channel count and no channel record.
    const int header_and_channels = 48 + 16 * image[4];
    radio_on_pty::options lost;
    lost.vanish_after_sent = 7 * 30 + 2;
    radio_on_pty::options garbage;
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
    };
    for (const auto& c : cases) {
        radio_on_pty radio(c.radio);
        radio.load(image);
        serial_port* port = open(radio);
        ASSERT_NE(port, nullptr) << c.name;
        image_array back;
        std::memset(back, 0x11, e2_size);
        link_outcome out = link_read(port, back, link_options{});
        serial_close(port, 0);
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
    radio_on_pty::options o;
    o.vanish_after_received = 7 * 10 + 3;
    radio_on_pty radio(o);
    serial_port* port = open(radio);
    ASSERT_NE(port, nullptr);
    link_outcome out = link_write(port, image, link_image_length(image), link_options{});
    serial_close(port, 0);
    EXPECT_EQ(out.result, link_result::line_lost);
    EXPECT_GE(out.bytes, 10);
    EXPECT_EQ(out.bytes, out.records);
    // The records counted as sent reached the radio whole.
    const std::size_t received = radio.received_when_quiet().size();
    EXPECT_GE(received, static_cast<std::size_t>(out.records) * 7);
    EXPECT_LT(received, static_cast<std::size_t>(out.records + 1) * 7);
}

// Cancelled while character 20 is on its way: it still goes whole, nothing
// after it does, and the port is given back as it was found.
TEST_F(link_core, CancelMidWriteStopsAfterTheCharacterAndLeavesThePortRestored) {
    radio_on_pty radio;
    termios before{};
    tcgetattr(radio.slave_fd(), &before);
    before.c_lflag |= ICANON | ECHO;
    cfsetospeed(&before, B9600);
    cfsetispeed(&before, B9600);
    tcsetattr(radio.slave_fd(), TCSANOW, &before);
    tcgetattr(radio.slave_fd(), &before);

    image_array image;
    random_image(11, image);
    serial_port* port = open(radio);
    ASSERT_NE(port, nullptr);
    int sent = 0;
    link_options o;
    o.trace = [&](link_event e, int) { sent += e == link_event::sent; };
    o.cancel = [&] { return sent >= 20; };
    link_outcome out = link_write(port, image, link_image_length(image), o);
    EXPECT_EQ(out.result, link_result::cancelled);
    EXPECT_EQ(out.records, 2);
    EXPECT_EQ(out.bytes, 2);
    serial_close(port, 0);
    EXPECT_EQ(radio.received_when_quiet().size(), 20u);

    termios after{};
    tcgetattr(radio.slave_fd(), &after);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(cfgetospeed(&after), B9600);
}

TEST_F(link_core, CancelWhileTheWakeOrTheCommandLeaves) {
    const link_step at[] = {link_step::wake, link_step::command};
    for (link_step s : at) {
        radio_on_pty radio;
        serial_port* port = open(radio);
        ASSERT_NE(port, nullptr);
        link_step now = link_step::write;
        link_options o;
        o.step = [&](link_step n) { now = n; };
        o.cancel = [&] { return now == s; };
        image_array back;
        link_outcome out = link_read(port, back, o);
        serial_close(port, 0);
        EXPECT_EQ(out.result, link_result::cancelled);
        EXPECT_EQ(out.step, s);
        EXPECT_EQ(radio.received_when_quiet(), s == link_step::wake ? "\r" : "\rCCCC00\r");
    }
}

TEST_F(link_core, PaceIsTheCallersAndTheWriteTimeFollowsIt) {
    radio_on_pty radio;
    serial_port* port = open(radio);
    ASSERT_NE(port, nullptr);
    image_array image;
    std::memset(image, 0x5A, e2_size);
    link_options o;
    o.pace_ms = 45;
    link_outcome out = link_write(port, image, 48, o);
    serial_close(port, 0);
    EXPECT_EQ(out.result, link_result::done);
    EXPECT_EQ(clock.now_ms(), 350u * 45 + 850);
    // The prescribed time adds each character's 8.33 ms on the line.
    EXPECT_EQ(link_write_time_ms(48, 30), 350 * 30 + 350 * 10 * 1000 / 1200 + 850 + 1);
    EXPECT_EQ(link_write_time_ms(48, 45) - link_write_time_ms(48, 30), 350 * 15);
}

TEST_F(link_core, OpenFailuresSayWhy) {
    link_open_info info;
    EXPECT_EQ(link_open("/nonexistent/ttyQOR", 0, &info), nullptr);
    EXPECT_EQ(info.open.error, ENOENT);
    EXPECT_FALSE(info.line_refused);
    EXPECT_EQ(link_open_failure("/nonexistent/ttyQOR", info),
              "/nonexistent/ttyQOR: No such file or directory");
    info.line_refused = true;
    EXPECT_EQ(link_open_failure("/dev/ttyS0", info), "/dev/ttyS0 does not take 1200 baud 8N1");
}

// Four radios at once, each on its own port and thread, on the real clock
// with no pace: every one gets its own image back.
TEST(link_core_ports, SeveralRadiosAtOnceEachGetTheirOwnImage) {
    constexpr int count = 4;
    std::vector<std::unique_ptr<radio_on_pty>> radios;
    std::vector<std::vector<unsigned char>> images(count, std::vector<unsigned char>(e2_size));
    for (int i = 0; i < count; ++i) {
        radios.push_back(std::make_unique<radio_on_pty>());
        for (int a = 0; a < e2_size; ++a) images[i][a] = static_cast<unsigned char>(a * (i + 3));
        images[i][4] = 2;  // two conventional channels: 80 bytes held
        images[i][48] = images[i][64] = 0x00;
    }
    std::vector<link_outcome> writes(count), reads(count);
    std::vector<std::vector<unsigned char>> back(count, std::vector<unsigned char>(e2_size));
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i)
        threads.emplace_back([&, i] {
            serial_port* port = link_open(radios[i]->path().c_str(), 0, nullptr);
            if (!port) return;
            link_options o;
            o.pace_ms = 0;
            writes[i] = link_write(port, images[i].data(), 80, o);
            image_array image;
            reads[i] = link_read(port, image, o);
            std::memcpy(back[i].data(), image, e2_size);
            serial_close(port, 0);
        });
    for (auto& t : threads) t.join();
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(writes[i].result, link_result::done) << i;
        EXPECT_EQ(writes[i].bytes, 80) << i;
        EXPECT_EQ(reads[i].result, link_result::done) << i;
        EXPECT_EQ(reads[i].expected, 80) << i;
        auto memory = radios[i]->memory();
        EXPECT_EQ(0, std::memcmp(memory.data(), images[i].data(), 80)) << i;
        EXPECT_EQ(memory, back[i]) << i;
    }
}

}  // namespace
