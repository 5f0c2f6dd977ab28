// Every screen of the full-screen program, reached from the main menu with
// the keys a technician types and compared cell for cell with its golden
// screen under tests/screens/ (the format: README.md there). The screen is
// taken at the moment the program waits for the key that leaves it; the
// keys after that end the operation, so each case also returns to the menu.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "encoding/personality.h"
#include "files/disk_directory.h"
#include "platform/cp437.h"
#include "platform/directory.h"
#include "shell/main_menu.h"
#include "support/console_fixture.h"
#include "support/scratch_dir.h"
#include "support/screen_fixture.h"
#include "ui/keys.h"

namespace {

// The listing's files all carry this stamp: 5 March 2024, 10:47:58 UTC.
constexpr std::time_t listing_stamp = 1709635678;

// The cells of the listing's first row that hold the temporary directory's
// path, which differs on every run; the case checks the path itself and the
// fixture shows these cells as light shade.
constexpr int path_first_col = 26;
constexpr unsigned char path_mask = 0xB0;

struct screen_case {
    const char* name;   // the fixture tests/screens/NAME.txt
    const char* title;  // its first line
    void (*prepare)(personality& p, scratch_dir& dir);
    std::vector<int> reach;   // keys from the main menu to the screen
    std::vector<int> leave;   // keys from the screen back to the menu
    bool shows_path = false;  // the listing's header: checked, then masked
};

// Failures name the case, not its bytes.
void PrintTo(const screen_case& c, std::ostream* os) {
    *os << c.name;
}

void nothing(personality&, scratch_dir&) {}

// Channel 1 conventional: CTCSS decoding, DPL encoding and some options.
void conventional_channel(personality& p, scratch_dir&) {
    p.mode_array[1] = 'C';
    p.chan[1].convent = conv_type{.rx_freq = 463.5375f,
                                .tx_freq = 468.5375f,
                                .sel_call_dec = 1,
                                .ch_dec = 100.0f,
                                .sel_call_enc = 2,
                                .ch_enc = 23.0f,
                                .busy_lockout = 1,
                                .scan_list_enb = 1,
                                .scan_group_num = 3,
                                .ext_opt_a = 0,
                                .tot_status = 1,
                                .rf_pwr = 1,
                                .call_light = 0};
}

// Channel 1 trunked, every field a value of its own width.
void trunked_channel(personality& p, scratch_dir&) {
    p.mode_array[1] = 'T';
    p.chan[1].ltr = ltr_type{.ltr_id = 123,
                           .pri_rx_id = 45,
                           .home_chan = 7,
                           .sys_num = 12,
                           .id_transp_enb = 1,
                           .blk_dec_low_id = 100,
                           .blk_dec_hi_id = 249,
                           .interconnect = 0,
                           .call_led = 1,
                           .scanner = 1,
                           .scan_group = 5,
                           .time_out_timer = 1,
                           .ext_option = 0,
                           .rf_pwr = 1,
                           .area = 1};
}

// System 1 in use, with repeaters in every column of the form.
void one_system(personality& p, scratch_dir&) {
    sys_freq& s = p.sys_freq_table[1];
    s.sys_used = 1;
    for (int n : {1, 2, 6, 13, 20, 24}) {
        sys_tx(s, n) = 450.0f + 0.0125f * static_cast<float>(n);
        sys_rx(s, n) = 455.0f + 0.0125f * static_cast<float>(n);
    }
}

// Files of fixed names and stamps, and what the listing never shows.
void listing_files(personality&, scratch_dir& dir) {
    for (const char* name : {"fleet.rad", "radio.rad", "radio.txt", "eeprom.dum"}) {
        dir.write(name, "x");
        const timespec times[2] = {{listing_stamp, 0}, {listing_stamp, 0}};
        EXPECT_EQ(utimensat(AT_FDCWD, (dir / name).c_str(), times, 0), 0) << name;
    }
    EXPECT_EQ(mkdir((dir / "archive").c_str(), 0700), 0);
    dir.write(".hidden", "x");
}

// clang-format off
const screen_case screen_cases[] = {
    {"main_menu", "the main menu", nothing, {}, {key_esc, 'n'}},
    {"information", "key 1: information about the program", nothing, {'1'}, {' '}},
    {"quit_confirmation", "ESC: the question before the program ends", nothing,
     {key_esc}, {'n'}},
    {"clear_confirmation", "key *: the question before the data is cleared", nothing,
     {'*'}, {'n'}},
    {"radio_configuration", "key 2: the general radio configuration", nothing,
     {'2'}, {key_esc}},
    {"unprogrammed_channel", "key 3: channel 1 not programmed, with the function keys", nothing,
     {'3'}, {key_esc}},
    {"conventional_channel", "key 3: channel 1 conventional, with the function keys",
     conventional_channel, {'3'}, {key_esc}},
    {"ltr_channel", "key 3: channel 1 trunked (LTR), with the function keys", trunked_channel,
     {'3'}, {key_esc}},
    {"system_frequencies", "key 4: the frequencies of system 1", one_system, {'4'}, {key_esc}},
    {"internal_parameters", "key @: the internal radio parameters", nothing, {'@'}, {key_esc}},
    {"port_dialog", "key 8: the choice of serial port", nothing, {'8'}, {key_esc}},
    {"programming_prompt", "key 5: the prompt before programming, no port opened yet", nothing,
     {'5'}, {key_esc}},
    {"save_dialog", "key 6: the save dialog", nothing, {'6'}, {key_esc}},
    {"load_dialog", "key 7: the load dialog", nothing, {'7'}, {key_esc}},
    {"report_notice", "key W: the notice after the report is written", nothing, {'W'}, {' '}},
    {"directory_listing",
     "key X: the listing of four files stamped 03-05-2024 10:47:58 UTC; the path masked",
     listing_files, {'X'}, {' '}, true},
};
// clang-format on

class golden_screens : public console_test, public ::testing::WithParamInterface<screen_case> {
  protected:
    void SetUp() override {
        console_test::SetUp();
        // The listing shows local times: the zone is fixed for every case.
        const char* tz = std::getenv("TZ");
        had_tz = tz != nullptr;
        if (had_tz) old_tz = tz;
        setenv("TZ", "UTC", 1);
        tzset();
        dir.enter();
    }
    void TearDown() override {
        if (had_tz)
            setenv("TZ", old_tz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        console_test::TearDown();
    }

    // One menu step: the reaching keys, the screen taken at the wait for the
    // first leaving key, and the operation ended by the leaving keys.
    screen_snapshot run_case(const screen_case& c) {
        main_menu_start(*ctx);
        c.prepare(ctx->radio.p, dir);
        for (int k : c.reach) backend.push_keys({k});
        screen_snapshot shot;
        bool taken = false;
        const auto take = [&] {
            if (!taken) shot = take_snapshot();
            taken = true;
            return true;
        };
        for (int k : c.leave) backend.push_keys_when(take, {k});
        EXPECT_TRUE(main_menu_step(*ctx));
        EXPECT_TRUE(taken) << "the screen never waited for a key";
        EXPECT_EQ(backend.keys_left(), 0u);
        return shot;
    }

    scratch_dir dir;
    std::unique_ptr<menu_context> ctx = std::make_unique<menu_context>();
    bool had_tz = false;
    std::string old_tz;
};

TEST_P(golden_screens, MatchesItsFixture) {
    const screen_case& c = GetParam();
    screen_snapshot shot = run_case(c);
    if (c.shows_path) {
        char shown[cur_dir_max + 1];
        shown_directory(utf8_to_cp437(current_directory()).c_str(), shown);
        std::string header;
        for (int col = 1; col <= screen_cols; ++col) {
            const unsigned char ch = shot.cells[0][col - 1].ch;
            header.push_back(static_cast<char>(ch));
        }
        const std::string want = "The current directory is " + std::string(shown);
        EXPECT_EQ(header, want + std::string(screen_cols - want.size(), ' '));
        mask_cells(shot, 1, path_first_col, screen_cols, path_mask);
    }
    EXPECT_TRUE(screen_matches_fixture(shot, std::string("screens/") + c.name + ".txt",
                                       std::string(c.name) + ", " + c.title));
}

INSTANTIATE_TEST_SUITE_P(screens, golden_screens, ::testing::ValuesIn(screen_cases),
                         [](const ::testing::TestParamInfo<screen_case>& param_info) {
                             return std::string(param_info.param.name);
                         });

}  // namespace
