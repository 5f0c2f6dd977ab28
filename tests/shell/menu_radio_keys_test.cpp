#include "shell/menu_radio_keys.h"

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "editors/system_list.h"
#include "encoding/eeprom_image.h"
#include "encoding/personality.h"
#include "link/radio_on_pty.h"
#include "shell/main_menu.h"
#include "support/image_fixture.h"
#include "support/past_end_image.h"
#include "support/random_personality.h"

namespace {

class menu_radio_keys : public image_test {
  protected:
    void SetUp() override {
        image_test::SetUp();
        main_menu_start(ctx);
        setenv("QOR_COM1", radio.path().c_str(), 1);
    }
    void TearDown() override {
        unsetenv("QOR_COM1");
        image_test::TearDown();
    }
    void closing_key() {
        backend.push_keys_when([] { return help_line().find("type a key") != std::string::npos; },
                               {' '});
    }
    radio_on_pty radio;
    static inline menu_context ctx;
    personality& p = ctx.radio.p;
    unsigned char* menu_image = ctx.radio.e2_map;  // the image the menu holds
};

TEST_F(menu_radio_keys, ProgramThenReadBackGivesTheSamePersonality) {
    std::mt19937 rng(11);
    random_personality(rng, p);
    const std::string menu_row = row_text(10);
    keys({'5', '\r'});
    EXPECT_TRUE(main_menu_step(ctx));
    ASSERT_TRUE(radio.wait_programmings(1));
    image_bytes built;
    std::memcpy(built.data(), menu_image, e2_size);
    auto memory = radio.memory();
    // The radio holds the used part of the image; beyond it, its erased memory.
    EXPECT_TRUE(std::equal(memory.begin(), memory.end(), built.begin()));
    EXPECT_EQ(row_text(10), menu_row);

    personality_clear(p);
    std::memset(menu_image, 0xFF, e2_size);
    keys({'r', '\r'});
    closing_key();
    EXPECT_TRUE(main_menu_step(ctx));
    EXPECT_EQ(0, std::memcmp(menu_image, built.data(), e2_size));
    ASSERT_EQ(image_build(p, menu_image), image_build_result::built);
    EXPECT_EQ(0, std::memcmp(menu_image, built.data(), e2_size));
    EXPECT_EQ(row_text(10), menu_row);
}

// Channels and systems the image cannot carry are named before the radio
// is programmed, with the beep; after a key the programming goes on as ever
// and the radio gets the image as it is.
TEST_F(menu_radio_keys, LeftOutChannelsAndSystemsAreNamedFirst) {
    struct row {
        const char* what;
        void (*prepare)(personality&);
        const char* help;
    };
    const row rows[] = {
        {"a channel above an unprogrammed one",
         [](personality& q) {
             q.mode_array[1] = 'C';
             q.chan[1].convent = plain_conventional();
             q.mode_array[3] = 'C';
             q.chan[3].convent = plain_conventional();
         },
         "Not sent to the radio: channel 3; type a key"},
        {"F1 on system 1 of three",
         [](personality& q) {
             q.mode_array[1] = 'T';
             q.chan[1].ltr = ltr_type{};
             q.chan[1].ltr.sys_num = 1;
             for (int s = 1; s <= 3; ++s) {
                 q.sys_freq_table[s].sys_used = 1;
                 sys_tx(q.sys_freq_table[s], 1) = 451.0f + static_cast<float>(s);
             }
             int system = 1;
             sys_list_maint(q, cmd_insert, &system);
         },
         "Not sent to the radio: systems 3-4; type a key"},
    };
    int programmings = 0;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        personality_clear(p);
        r.prepare(p);
        clock.tones.clear();
        const std::string help = r.help;
        keys({'5'});
        backend.push_keys_when([help] { return help_line() == help; }, {' '});
        keys({'\r'});  // the programming mode prompt
        EXPECT_TRUE(main_menu_step(ctx));
        ASSERT_TRUE(radio.wait_programmings(++programmings));
        EXPECT_EQ(backend.keys_left(), 0u);
        ASSERT_FALSE(clock.tones.empty());
        EXPECT_EQ(clock.tones.front(), (recorded_tone{1000, 500}));
        auto memory = radio.memory();
        EXPECT_TRUE(std::equal(memory.begin(), memory.end(), menu_image));
    }
}

TEST_F(menu_radio_keys, ImageThatDoesNotFitSendsNothing) {
    p.mode_array[1] = 'T';
    p.chan[1].ltr = ltr_type{};
    p.chan[1].ltr.sys_num = 1;
    for (int s = 1; s <= 20; ++s) p.sys_freq_table[s].sys_used = 1;
    keys({'5', ' '});
    EXPECT_TRUE(main_menu_step(ctx));
    EXPECT_EQ(backend.keys_left(), 0u);
    EXPECT_EQ(radio.received_when_quiet(), "");
}

// A whole read of an image the radio's own program could not have written
// is refused as the load refuses the file: its reason on the help line, the
// beep and a key, and the personality as it was.
TEST_F(menu_radio_keys, RefusedImageReadLeavesThePersonalityAlone) {
    p.mode_array[1] = 'C';
    p.chan[1].convent = plain_conventional();
    const std::vector<unsigned char> image = past_end_image();
    radio_on_pty holding;
    holding.load(image.data());
    setenv("QOR_COM1", holding.path().c_str(), 1);
    keys({'R', '\r'});
    backend.push_keys_when(
        [] { return help_line() == "Read from radio complete, type a key to continue"; }, {' '});
    backend.push_keys_when(
        [] {
            return help_line() == "This image's repeaters run past its end; nothing was changed";
        },
        {' '});
    clock.tones.clear();
    EXPECT_TRUE(main_menu_step(ctx));
    EXPECT_EQ(backend.keys_left(), 0u);
    EXPECT_EQ(clock.tones, std::vector<recorded_tone>(2, recorded_tone{1000, 500}));
    EXPECT_EQ(p.mode_array[1], 'C');
    EXPECT_EQ(p.mode_array[2], 'U');
    EXPECT_EQ(0, std::memcmp(menu_image, image.data(), e2_size));  // the image as read
}

TEST_F(menu_radio_keys, FailedReadLeavesThePersonalityAlone) {
    p.mode_array[1] = 'C';
    p.chan[1].convent = plain_conventional();
    std::memset(menu_image, 0xFF, e2_size);
    // The radio is silent: nothing is decoded.
    radio_on_pty::options o;
    o.fault.silent = true;
    radio_on_pty silent(o);
    setenv("QOR_COM1", silent.path().c_str(), 1);
    keys({'R', '\r'});
    closing_key();
    EXPECT_TRUE(main_menu_step(ctx));
    EXPECT_EQ(help_line(), "Select the operation which you wish to perform");
    EXPECT_EQ(p.mode_array[1], 'C');
}


// The help-line text the operation ends on, the key that answers it
// pushed when it shows.
class menu_verify_key : public menu_radio_keys {
  protected:
    void closing_key_seen() {
        backend.push_keys_when(
            [this] {
                const std::string h = help_line();
                if (h.find("type a key") == std::string::npos) return false;
                seen = h;
                return true;
            },
            {' '});
    }
    void one_channel() {
        personality_clear(p);
        p.mode_array[1] = 'C';
        p.chan[1].convent = plain_conventional();
    }
    // The fixture's radio holds the image of the personality.
    void radio_holds_the_data() {
        personality copy = p;
        image_bytes image;
        ASSERT_EQ(image_build(copy, image.data()), image_build_result::built);
        radio.load(image.data());
    }
    std::string seen;
};

// Key 5 then key V, on a sound radio and on radios whose memory keeps one
// byte changed: the bytes a programming sends, read back and compared with
// the data, the difference named as the command line's verify names it, with
// the beep; the menu back after a key, the personality and its image as
// they were.
TEST_F(menu_verify_key, ProgramThenVerifyTellsWhatTheRadioHolds) {
    struct row {
        const char* what;
        long corrupt;  // the byte the radio keeps changed, -1 none
        const char* help;
    };
    const row rows[] = {
        {"a sound radio", -1, "Radio verified, 64 bytes as in the data, type a key to continue"},
        // Too long with the whole ending: the shorter one.
        {"the time-out timer", 2,
         "Radio differs: 1 byte, first Time out timer (radio 70, data 60), type a key"},
        // Too long with the values: the field alone.
        {"a fixed byte of the header", 1,
         "Radio differs: 1 byte, first header, fixed byte, type a key to continue"},
        {"channel 1's transmit frequency", 56,
         "Radio differs: 1 byte, first channel 1 Transmit Frequency, type a key"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        one_channel();
        radio_on_pty::options o;
        o.fault.corrupt = r.corrupt;
        radio_on_pty held(o);
        setenv("QOR_COM1", held.path().c_str(), 1);
        keys({'5', '\r'});
        EXPECT_TRUE(main_menu_step(ctx));
        ASSERT_TRUE(held.wait_programmings(1));
        const personality before = p;
        image_bytes image;
        std::memcpy(image.data(), menu_image, e2_size);
        clock.tones.clear();
        seen.clear();
        keys({'v', '\r'});
        closing_key_seen();
        EXPECT_TRUE(main_menu_step(ctx));
        EXPECT_EQ(backend.keys_left(), 0u);
        EXPECT_EQ(seen, r.help);
        const std::vector<recorded_tone> beeps(r.corrupt < 0 ? 0 : 1, recorded_tone{1000, 500});
        EXPECT_EQ(clock.tones, beeps);
        EXPECT_EQ(help_line(), "Select the operation which you wish to perform");
        EXPECT_TRUE(same_personality(p, before));
        EXPECT_EQ(0, std::memcmp(menu_image, image.data(), e2_size));
    }
}

// The verify only reads: the data's image is built aside, so neither the
// image the menu holds nor the dump file changes.
TEST_F(menu_verify_key, VerifyLeavesTheImageAndTheDumpAlone) {
    one_channel();
    radio_holds_the_data();
    std::memset(menu_image, 0xEE, e2_size);
    keys({'V', '\r'});
    closing_key_seen();
    EXPECT_TRUE(main_menu_step(ctx));
    EXPECT_EQ(seen, "Radio verified, 64 bytes as in the data, type a key to continue");
    for (int i = 0; i < e2_size; ++i) ASSERT_EQ(menu_image[i], 0xEE) << i;
    EXPECT_EQ(file_text("eeprom.dum"), "");
}

// What ends a verify before any comparison: a read that fails, told as key
// R tells it, and data whose image does not fit, which reads nothing.
TEST_F(menu_verify_key, VerifyThatComparesNothingSaysWhy) {
    struct row {
        const char* what;
        bool silent;     // the radio never answers
        bool too_large;  // the data's repeater table does not fit
        const char* help;
    };
    const row rows[] = {
        {"a silent radio", true, false, "No data received from radio, type a key to continue"},
        {"data that does not fit", false, true,
         "EEPROM size exceeded, nothing to verify, type a key to continue"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        one_channel();
        if (r.too_large) {
            p.mode_array[1] = 'T';
            p.chan[1].ltr = ltr_type{};
            p.chan[1].ltr.sys_num = 1;
            for (int s = 1; s <= 20; ++s) p.sys_freq_table[s].sys_used = 1;
        }
        radio_on_pty::options o;
        o.fault.silent = r.silent;
        radio_on_pty held(o);
        setenv("QOR_COM1", held.path().c_str(), 1);
        const personality before = p;
        clock.tones.clear();
        seen.clear();
        keys({'V'});
        if (!r.too_large) keys({'\r'});
        closing_key_seen();
        EXPECT_TRUE(main_menu_step(ctx));
        EXPECT_EQ(backend.keys_left(), 0u);
        EXPECT_EQ(seen, r.help);
        EXPECT_EQ(clock.tones, std::vector<recorded_tone>(1, recorded_tone{1000, 500}));
        if (r.too_large) {
            EXPECT_EQ(held.received_when_quiet(), "");
        }
        EXPECT_TRUE(same_personality(p, before));
        EXPECT_EQ(help_line(), "Select the operation which you wish to perform");
    }
}

// While the radio is read, for R as for V, the box says so instead of
// still asking for programming mode; the help line has the progress.
TEST_F(menu_verify_key, TheBoxSaysTheRadioIsBeingRead) {
    one_channel();
    radio_holds_the_data();
    for (int key : {'R', 'V'}) {
        SCOPED_TRACE(static_cast<char>(key));
        std::string box_row, old_row;
        keys({key, '\r'});
        backend.push_keys_when(
            [&] {
                if (help_line().rfind("Reading radio, byte 2,", 0) != 0) return false;
                box_row = text_at(11, 12, 59);
                old_row = text_at(11, 15, 59);
                return true;
            },
            {'x'});  // swallowed among the records
        closing_key_seen();
        EXPECT_TRUE(main_menu_step(ctx));
        EXPECT_EQ(backend.keys_left(), 0u);
        EXPECT_EQ(box_row, "   Reading the radio, ESC aborts" + std::string(27, ' '));
        EXPECT_EQ(old_row, std::string(59, ' '));
    }
}

}  // namespace
