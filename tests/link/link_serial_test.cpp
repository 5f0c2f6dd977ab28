// The link core over the program's own transport, the serial port, on
// pseudo-terminals: opening a port for a transfer, the port given back as
// it was found after a transfer stopped half-way, and several ports at once.
// The protocol itself is tested on a line in memory (link_core_test.cpp).
#include <gtest/gtest.h>
#include <termios.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "encoding/eeprom_image.h"
#include "encoding/personality.h"
#include "link/link_core.h"
#include "link/radio_on_pty.h"
#include "platform/timing.h"
#include "support/random_personality.h"

namespace {

using image_array = unsigned char[e2_size];

TEST(link_serial, OpenFailuresSayWhy) {
    link_open_info info;
    EXPECT_EQ(link_open("/nonexistent/ttyQOR", 0, &info), nullptr);
    EXPECT_EQ(info.open.error, ENOENT);
    EXPECT_FALSE(info.line_refused);
    EXPECT_EQ(link_open_failure("/nonexistent/ttyQOR", info),
              "/nonexistent/ttyQOR: No such file or directory");
    info.line_refused = true;
    EXPECT_EQ(link_open_failure("/dev/ttyS0", info), "/dev/ttyS0 does not take 1200 baud 8N1");
}

// On the virtual clock, so the pace costs nothing; the line is real.
class link_serial_paced : public ::testing::Test {
  protected:
    void SetUp() override { timing::set_service(&clock); }
    void TearDown() override { timing::set_service(nullptr); }

    virtual_timing clock;
};

// Cancelled while character 20 is on its way: it still goes whole, nothing
// after it does, and the port is given back as it was found.
TEST_F(link_serial_paced, CancelMidWriteStopsAfterTheCharacterAndLeavesThePortRestored) {
    radio_on_pty radio;
    termios before{};
    tcgetattr(radio.slave_fd(), &before);
    before.c_lflag |= ICANON | ECHO;
    cfsetospeed(&before, B9600);
    cfsetispeed(&before, B9600);
    tcsetattr(radio.slave_fd(), TCSANOW, &before);
    tcgetattr(radio.slave_fd(), &before);

    image_array image;
    std::mt19937 rng(11);
    personality p;
    random_personality(rng, p);
    ASSERT_EQ(image_build(p, image), image_build_result::built);
    link_open_info info;
    serial_port* port = link_open(radio.path().c_str(), 0, &info);
    ASSERT_NE(port, nullptr) << link_open_failure(radio.path().c_str(), info);
    serial_transport line(port);
    int sent = 0;
    link_options o;
    o.trace = [&](link_event e, int) { sent += e == link_event::sent; };
    o.cancel = [&] { return sent >= 20; };
    link_outcome out = link_write(line, image, link_image_length(image), o);
    EXPECT_EQ(out.result, link_result::cancelled);
    EXPECT_EQ(out.records, 2);
    EXPECT_EQ(out.bytes, 2);
    serial_close(port);
    EXPECT_EQ(radio.received_when_quiet().size(), 20u);

    termios after{};
    tcgetattr(radio.slave_fd(), &after);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(cfgetospeed(&after), B9600);
}

// Four radios at once, each on its own port and thread, on the real clock
// with no pace: every one gets its own image back.
TEST(link_serial, SeveralRadiosAtOnceEachGetTheirOwnImage) {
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
            serial_transport line(port);
            writes[i] = link_write(line, images[i].data(), 80, o);
            image_array image;
            reads[i] = link_read(line, image, o);
            std::memcpy(back[i].data(), image, e2_size);
            serial_close(port);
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
