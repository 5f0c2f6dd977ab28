#include "link/radio_transfer.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "encoding/eeprom_image.h"
#include "encoding/personality.h"
#include "files/data_file.h"
#include "link/link_screens.h"
#include "link/radio_on_pty.h"
#include "platform/serial_lock.h"
#include "support/child_process.h"
#include "support/console_fixture.h"
#include "support/random_personality.h"
#include "ui/keys.h"

namespace {

// The records a write of the first count bytes of image must send.
std::string expected_stream(const unsigned char* image, int count) {
    std::string s;
    char r[16];
    for (int i = 0; i < count; ++i) {
        std::snprintf(r, sizeof r, "%04X%02X\r", i, image[i]);
        s += r;
    }
    return s + "0000MB\r0000MB\r";
}

class radio_transfer : public console_test {
  protected:
    void SetUp() override {
        console_test::SetUp();
        for (int i = 0; i < e2_size; ++i) menu_image[i] = static_cast<unsigned char>(i * 7 + 3);
        unsetenv("QOR_COM1");
    }
    void TearDown() override {
        unsetenv("QOR_COM1");
        console_test::TearDown();
    }
    void use(radio_on_pty& radio) { setenv("QOR_COM1", radio.path().c_str(), 1); }
    void use_missing_device() { setenv("QOR_COM1", "/nonexistent/ttyQOR", 1); }
    bool beeped_once() const { return clock.tones == std::vector<recorded_tone>{{1000, 500}}; }
    // The key that answers a final message.
    void closing_key() {
        backend.push_keys_when(
            [] {
                const std::string h = help_line();
                return h.size() > 22 && h.compare(h.size() - 22, 22, "type a key to continue") == 0;
            },
            {' '});
    }
    // A key that turns up only when the help line starts with text.
    void key_when_help(const std::string& text, int key) {
        backend.push_keys_when([text] { return help_line().rfind(text, 0) == 0; }, {key});
    }

    personality p;                  // the personality being edited
    unsigned char menu_image[e2_size];  // and its image, as the menu holds them
};

struct length_case {
    int channels;  // programmed from channel 1
    int gap_at;    // an unprogrammed channel here (0: none)
    int systems;   // in use from system 1
    int expected;
};

TEST_F(radio_transfer, ImageLengthCountsUpToTheFirstGapAndNeverPastTheImage) {
    const length_case cases[] = {
        {0, 0, 0, 48},   {3, 0, 0, 96},    {3, 0, 2, 384},   {10, 4, 0, 96},
        {50, 0, 0, 848}, {50, 0, 8, 2000}, {50, 0, 9, 2048}, {0, 0, 99, 2048},
    };
    for (const auto& c : cases) {
        personality_clear(p);
        for (int ch = 1; ch <= c.channels; ++ch) p.mode_array[ch] = 'C';
        if (c.gap_at) p.mode_array[c.gap_at] = 'U';
        for (int s = 1; s <= c.systems; ++s) p.sys_freq_table[s].sys_used = 1;
        EXPECT_EQ(radio_image_length(p), c.expected)
            << c.channels << " channels, " << c.systems << " systems";
    }
}

TEST_F(radio_transfer, EmptyPersonalitySendsFiftyPacedRecords) {
    radio_on_pty radio;
    use(radio);
    keys({'\r'});
    EXPECT_EQ(write_to_radio(p, menu_image, 0), 0);
    ASSERT_TRUE(radio.wait_programmings(1));
    std::string got = radio.received_when_quiet();
    EXPECT_EQ(got.size(), 350u);
    EXPECT_EQ(got, expected_stream(menu_image, 48));
    // 30 ms after every character, 50 and 800 ms before the end commands.
    EXPECT_EQ(clock.now_ms(), 350u * 30 + 850);
    EXPECT_EQ(help_line(), "Programming Radio, 98.00% complete");
    auto memory = radio.memory();
    EXPECT_EQ(0, std::memcmp(memory.data(), menu_image, 48));
    EXPECT_EQ(memory[48], 0xFF);
    EXPECT_TRUE(clock.tones.empty());
    EXPECT_EQ(backend.keys_left(), 0u);
}

TEST_F(radio_transfer, ChannelsAndSystemsSendTheirRecordsAndNothingBeyond) {
    for (int ch = 1; ch <= 3; ++ch) p.mode_array[ch] = 'T';
    p.sys_freq_table[1].sys_used = p.sys_freq_table[2].sys_used = 1;
    radio_on_pty radio;
    use(radio);
    keys({'x'});
    write_to_radio(p, menu_image, 0);
    ASSERT_TRUE(radio.wait_programmings(1));
    EXPECT_EQ(radio.received_when_quiet(), expected_stream(menu_image, 384));
    auto memory = radio.memory();
    EXPECT_EQ(0, std::memcmp(memory.data(), menu_image, 384));
    EXPECT_EQ(memory[384], 0xFF);
}

TEST_F(radio_transfer, EscapeAtThePromptOpensNothing) {
    use_missing_device();
    keys({key_esc});
    EXPECT_EQ(write_to_radio(p, menu_image, 0), 0);
    keys({key_esc});
    EXPECT_EQ(read_from_radio(menu_image, 0), 1);
    EXPECT_EQ(help_line(), "Type a key to continue, <ESC> to abort");
    EXPECT_TRUE(clock.tones.empty());
}

TEST_F(radio_transfer, EscapeDuringAWriteStopsAfterTheCurrentCharacter) {
    radio_on_pty radio;
    use(radio);
    keys({'\r'});
    // Typed while character 11 is on its way; other keys before it are dropped.
    backend.push_keys_when([this] { return clock.now_ms() >= 5 * 30; }, {'a'});
    backend.push_keys_when([this] { return clock.now_ms() >= 10 * 30; }, {key_esc});
    EXPECT_EQ(write_to_radio(p, menu_image, 0), 0);
    EXPECT_EQ(radio.received_when_quiet(), expected_stream(menu_image, 48).substr(0, 11));
    EXPECT_EQ(help_line(), "Programming Radio,  2.00% complete");
    EXPECT_TRUE(clock.tones.empty());
    // The port was closed: it can be had again.
    serial_port* port = open_radio_port(0);
    EXPECT_NE(port, nullptr);
    serial_close(port);
}

TEST_F(radio_transfer, MissingDeviceIsNotAvailableWithoutAKeyWait) {
    use_missing_device();
    keys({'\r', 'z'});
    EXPECT_EQ(write_to_radio(p, menu_image, 0), 0);
    EXPECT_EQ(help_line(), "Port not available!, select a different port");
    EXPECT_TRUE(beeped_once());
    EXPECT_EQ(backend.keys_left(), 1u);
    clock.tones.clear();
    keys({'\r'});
    EXPECT_EQ(read_from_radio(menu_image, 0), 1);
    EXPECT_EQ(help_line(), "Port not available!, select a different port");
    EXPECT_TRUE(beeped_once());
    EXPECT_EQ(backend.keys_left(), 1u);
}

// A port another live program has locked is refused naming it, and nothing
// is sent; the lock stays its owner's.
TEST_F(radio_transfer, PortLockedByAnotherProgramIsRefusedNamingIt) {
    radio_on_pty radio;
    use(radio);
    child_process holding(true);
    const pid_t holder = holding.pid;
    const std::string lock = serial_lock_path(radio.path().c_str());
    char text[16];
    std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(holder));
    std::FILE* f = std::fopen(lock.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(text, f);
    std::fclose(f);
    keys({'\r'});
    EXPECT_EQ(write_to_radio(p, menu_image, 0), 0);
    EXPECT_EQ(help_line(),
              "Port in use by process " + std::to_string(holder) + "!, select a different port");
    EXPECT_TRUE(beeped_once());
    EXPECT_EQ(radio.received_when_quiet(), "");
    EXPECT_EQ(serial_lock_holder(radio.path().c_str()), holder);
    holding.end();
    // The holder gone, its lock is stale and the port is had.
    serial_port* port = open_radio_port(0);
    EXPECT_NE(port, nullptr);
    serial_close(port);
}

TEST_F(radio_transfer, DeviceUnpluggedDuringAWriteSaysThePortWentAway) {
    radio_on_pty radio;
    use(radio);
    keys({'\r'});
    // Pulled out after 20 characters; the write then waits for a key.
    backend.push_keys_when(
        [&] {
            if (clock.now_ms() < 20 * 30) return false;
            radio.vanish_now();
            return true;
        },
        {'a'});
    closing_key();
    EXPECT_EQ(write_to_radio(p, menu_image, 0), 0);
    EXPECT_EQ(help_line(), "Port went away (cable unplugged?), type a key to continue");
    EXPECT_TRUE(beeped_once());
    EXPECT_EQ(backend.keys_left(), 0u);
}

TEST_F(radio_transfer, ReadBringsBackTheRadiosImage) {
    radio_on_pty radio;
    unsigned char image[e2_size];
    for (int i = 0; i < e2_size; ++i) image[i] = static_cast<unsigned char>(255 - i % 251);
    radio.load(image);
    use(radio);
    std::memset(menu_image, 0xFF, e2_size);
    keys({'\r'});
    closing_key();
    EXPECT_EQ(read_from_radio(menu_image, 0), 0);
    EXPECT_EQ(0, std::memcmp(menu_image, image, e2_size));
    EXPECT_EQ(help_line(), "Read from radio complete, type a key to continue");
    EXPECT_TRUE(beeped_once());
    EXPECT_EQ(radio.received_when_quiet(), "\rCCCC00\r");
    // The wake pause and the beep; a radio thread that falls behind the
    // reader on a loaded machine adds the read's pauses for records still on
    // their way, which are not what this asks about.
    EXPECT_GE(clock.now_ms(), 1000u + 500u);
}

struct read_case {
    const char* name;
    radio_on_pty::options radio;
    int result;
    const char* message;
};

radio_on_pty::options with(sim::faults f) {
    radio_on_pty::options o;
    o.fault = f;
    return o;
}
radio_on_pty::options answering(const char* text) {
    radio_on_pty::options o;
    o.answer = text;
    return o;
}

// A read that fails leaves the image as it was; a complete one replaces it.
TEST_F(radio_transfer, LineFaultsGiveTheirMessageAndNeverWriteOutsideTheImage) {
    const char* complete = "Read from radio complete, type a key to continue";
    const char* error = "Radio Read Error, type a key to continue";
    radio_on_pty::options lost;
    lost.vanish_after_sent = 7 * 20 + 3;
    // The radio's channel count is 0x5E: 94 records of 16 bytes after the
    // header, and no trunked channel that names a system.
    const read_case cases[] = {
        {"silent", with({.silent = true}), 1,
         "No data received from radio, type a key to continue"},
        {"stop after 100", with({.stop_after = 100}), 1,
         "Radio Read Error, image incomplete, 100 of 1552+ bytes, type a key to continue"},
        {"lower case", with({.lower_case = true}), 0, complete},
        {"shuffled", with({.shuffled = true}), 0, complete},
        {"bad terminator", with({.bad_terminator = true}), 1, error},
        {"bad address", with({.bad_address = true}), 1, error},
        {"not hex", answering("00005A\r00010G\r"), 1, error},
        {"unplugged", lost, 1, "Port went away (cable unplugged?), type a key to continue"},
    };
    unsigned char image[e2_size];
    for (int i = 0; i < e2_size; ++i) image[i] = static_cast<unsigned char>(i ^ 0x5A);
    for (const auto& c : cases) {
        radio_on_pty radio(c.radio);
        radio.load(image);
        use(radio);
        std::memset(menu_image, 0xEE, e2_size);
        clock.tones.clear();
        keys({'\r'});
        closing_key();
        EXPECT_EQ(read_from_radio(menu_image, 0), c.result) << c.name;
        EXPECT_EQ(help_line(), c.message) << c.name;
        EXPECT_TRUE(beeped_once()) << c.name;
        EXPECT_EQ(backend.keys_left(), 0u) << c.name;
        for (int i = 0; i < e2_size; ++i)
            ASSERT_EQ(menu_image[i], c.result == 0 ? image[i] : 0xEE) << c.name << " @" << i;
    }
}

// The radio's side for the partial-read tests: 50 trunked channels naming
// systems 1 to 8, all of which the image holds.
void build_full_radio_image(unsigned char (&image)[e2_size]) {
    personality p;
    for (int ch = 1; ch <= num_channels; ++ch) {
        p.mode_array[ch] = 'T';
        p.chan[ch].ltr = ltr_type{};
        p.chan[ch].ltr.ltr_id = ch;
        p.chan[ch].ltr.sys_num = 1 + (ch - 1) % 8;
    }
    for (int s = 1; s <= 8; ++s) {
        p.sys_freq_table[s].sys_used = 1;
        for (int k = 1; k <= num_repeaters; ++k) {
            sys_tx(p.sys_freq_table[s], k) = 460.0f + 0.025f * k;
            sys_rx(p.sys_freq_table[s], k) = 465.0f + 0.025f * s;
        }
    }
    ASSERT_EQ(image_build(p, image), image_build_result::built);
}

struct partial_case {
    long stop_after;
    const char* message;
};

// Over a loaded file, a read that stops part-way is an error: the image the
// program holds and the personality built from it stay as they were, as
// the main menu decodes only after a read that reports success.
TEST_F(radio_transfer, ReadThatStopsPartWayLeavesTheLoadedImageAndPersonality) {
    unsigned char radio_image[e2_size];
    build_full_radio_image(radio_image);
    const partial_case cases[] = {
        // What has not come describes nothing, so the count is a lower
        // bound ("+"): one record shows only that a header is missing; 100
        // show the channel count and the systems of the first three
        // channels.
        {1, "Radio Read Error, image incomplete, 1 of 48+ bytes, type a key to continue"},
        {100, "Radio Read Error, image incomplete, 100 of 1280+ bytes, type a key to continue"},
        // Every channel record came: the count is the image's own.
        {1500, "Radio Read Error, image incomplete, 1500 of 2000 bytes, type a key to continue"},
        {2047, "Read from radio complete, type a key to continue"},  // byte 2047 is not held
    };
    for (const auto& c : cases) {
        std::mt19937 rng(7);
        p = personality{};
        random_personality(rng, p);
        ASSERT_EQ(image_build(p, menu_image), image_build_result::built);  // the loaded data file
        unsigned char loaded[e2_size];
        std::memcpy(loaded, menu_image, e2_size);
        radio_on_pty radio(with({.stop_after = c.stop_after}));
        radio.load(radio_image);
        use(radio);
        keys({'\r'});
        closing_key();
        const int result = read_from_radio(menu_image, 0);
        if (result == 0) load_image(menu_image, p);
        EXPECT_EQ(help_line(), c.message) << c.stop_after;
        unsigned char now[e2_size];
        ASSERT_EQ(image_build(p, now), image_build_result::built);
        const unsigned char* expected = c.stop_after < 2000 ? loaded : radio_image;
        EXPECT_EQ(result, c.stop_after < 2000 ? 1 : 0) << c.stop_after;
        EXPECT_EQ(0, std::memcmp(menu_image, expected, e2_size)) << c.stop_after;
        EXPECT_EQ(0, std::memcmp(now, expected, e2_size)) << "personality after " << c.stop_after;
    }
}

TEST_F(radio_transfer, HalfARecordIsDroppedAndTheImageIncomplete) {
    radio_on_pty radio(answering("000034\r0001"));
    use(radio);
    std::memset(menu_image, 0xEE, e2_size);
    keys({'\r'});
    closing_key();
    EXPECT_EQ(read_from_radio(menu_image, 0), 1);
    EXPECT_EQ(help_line(),
              "Radio Read Error, image incomplete, 1 of 48+ bytes, type a key to continue");
    EXPECT_EQ(menu_image[0], 0xEE);
}

struct abort_case {
    const char* name;
    const char* after_help;  // the key turns up once the help line starts so
    int key;
    const char* message;  // null: the help line is left as it was
};

TEST_F(radio_transfer, KeysAbortAReadAtEachOfItsPoints) {
    const abort_case cases[] = {
        {"ESC at the wake", "Type a key", key_esc, "Read Aborted by user, type a key to continue"},
        {"key at the wake", "Type a key", 'q', "Type a key to continue, <ESC> to abort"},
        {"ESC at the command", nullptr, key_esc, "Read aborted by user, type a key to continue"},
        {"ESC among records", "Reading radio, byte 5,", key_esc,
         "Read Aborted by User, type a key to continue"},
    };
    for (const auto& c : cases) {
        radio_on_pty radio;
        use(radio);
        std::memset(menu_image, 0xEE, e2_size);
        clock.tones.clear();
        keys({'\r'});
        if (c.after_help)
            key_when_help(c.after_help, c.key);
        else  // after the wake pause
            backend.push_keys_when(
                [this, start = clock.now_ms()] { return clock.now_ms() >= start + 1000; }, {c.key});
        keys({' '});  // held behind the aborting key
        EXPECT_EQ(read_from_radio(menu_image, 0), 1) << c.name;
        EXPECT_EQ(help_line(), c.message) << c.name;
        EXPECT_TRUE(beeped_once()) << c.name;
        EXPECT_EQ(backend.keys_left(), 0u) << c.name;
    }
}

TEST_F(radio_transfer, EscapeAmongRecordsLeavesTheImageAndOtherKeysAreSwallowed) {
    radio_on_pty radio;
    use(radio);
    std::memset(menu_image, 0xEE, e2_size);
    keys({'\r'});
    key_when_help("Reading radio, byte 2,", 'x');
    key_when_help("Reading radio, byte 5,", key_esc);
    closing_key();
    EXPECT_EQ(read_from_radio(menu_image, 0), 1);
    EXPECT_EQ(help_line(), "Read Aborted by User, type a key to continue");
    for (int i = 0; i < e2_size; ++i) ASSERT_EQ(menu_image[i], 0xEE) << i;
}

TEST_F(radio_transfer, PromptBoxAndItsWindow) {
    unsigned char buf[screen_buffer_size];
    console::window(3, 4, 30, 12);
    console::set_attribute(attr_of(green, black));
    console::goto_xy(2, 3);
    draw_prog_radio_screen(buf);
    EXPECT_TRUE(shows(10 + 4, 10 + 2, "Put radio in programming mode and type a key to start", blue,
                      light_grey));
    EXPECT_TRUE(shows(10 + 5, 10 + 5, "Press <ESC> to cancel", blue, light_grey));
    EXPECT_EQ(fg_at(10, 10), blue);
    EXPECT_EQ(bg_at(70, 20), light_grey);
    EXPECT_EQ(0, std::memcmp(buf + ((12 - 1) * 80 + 13) * 2, "P", 1));
    text_info ti;
    console::get_text_info(&ti);
    EXPECT_EQ(ti.winleft, 3);
    EXPECT_EQ(ti.winbottom, 12);
    EXPECT_EQ(ti.attribute, attr_of(green, black));
    EXPECT_EQ(console::where_x(), 2);
    EXPECT_EQ(console::where_y(), 3);
}

}  // namespace
