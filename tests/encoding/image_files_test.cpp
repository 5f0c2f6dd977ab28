// Data files as test data: each image under tests/encoding/images/ is
// loaded, decoded, and its report and dump compared with the files kept
// beside it (NAME.txt, NAME.dum); built again from what was decoded it must
// be the same file byte for byte. The images were made once by the recipes
// below (typed into the forms and saved with key 6, or drawn by the tests'
// random generator, or filled in code) and are committed; QOR_GOLDEN_UPDATE=1
// makes them, their reports and their dumps anew.
//
// The report's first line carries the moment it was written: the test
// checks its form and keeps it in the expected report as a fixed line.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "encoding/eeprom_dump.h"
#include "encoding/eeprom_image.h"
#include "encoding/personality.h"
#include "files/config_report.h"
#include "shell/main_menu.h"
#include "support/console_fixture.h"
#include "support/golden_file.h"
#include "support/random_personality.h"
#include "support/scratch_dir.h"
#include "ui/keys.h"

namespace {

const std::regex date_line(
    R"(Date printed: \d\d-\d\d-\d{4}\t\tTime printed: [ 1-2]\d:[0-5]\d:[0-5]\d)");
constexpr const char* fixed_date_line = "Date printed: MM-DD-YYYY\t\tTime printed: HH:MM:SS";

constexpr const char* images_dir = "encoding/images/";

using keys_t = std::vector<int>;

keys_t text(const std::string& s) {
    return keys_t(s.begin(), s.end());
}

keys_t cat(std::initializer_list<keys_t> parts) {
    keys_t all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// A form filled from its first field on: each value is typed into its
// field (CR, the text, CR) and Down moves on; an empty value skips the
// field.
keys_t fill(std::initializer_list<const char*> values) {
    keys_t k;
    for (const char* v : values) {
        if (*v) k = cat({k, {key_cr}, text(v), {key_cr}});
        k.push_back(key_down);
    }
    return k;
}

// On the unprogrammed form: the channel type, which opens its form.
keys_t channel_type(char letter) {
    return {key_right, key_cr, letter, key_cr};
}

// Key 6 with a new name, and 'W'.
keys_t save_as(const std::string& name) {
    return cat({{'6', key_cr}, text(name + "\r"), {'W'}});
}

// Conventional fields: RX, TX, decoding, encoding, busy lock-out, scan
// list, scan group, decoder code, encoder code, option A, time-out, RF
// power, call light.
const keys_t conventional_channels = cat({
    {'3'},
    channel_type('c'),  // the conventional form opens at RX
    fill({"463.5375", "468.5375", "1", "2", "1", "1", "3", "100", "23", "", "1", "1", ""}),
    {key_f4},
    channel_type('c'),
    fill({"451.0125", "456.0125", "2", "1", "", "1", "7", "754", "131.8", "1", "", "", "1"}),
    {key_f4},
    channel_type('c'),
    fill({"440.0", "0"}),
    {key_f2},
});

// Key 2: time-out 45 s (kept as 50), dwell 2 s, monitoring off.
const keys_t radio_settings = cat({{'2'}, fill({"45", "2", "0"}), {key_esc}});

// LTR fields: ID, priority ID, home repeater, system, ID transpond, block
// low ID, interconnect, call LED, scanner, scan group, block high ID,
// time-out, external options, RF power, area.
keys_t ltr_channel(const char* id, const char* system) {
    return cat({channel_type('t'), fill({id, "45", "7", system, "1", "100", "", "1", "1", "5",
                                         "200", "1", "", "1", "1"})});
}

// Key 4: systems 1 and 2, the first with repeaters at both ends.
const keys_t two_systems = cat({
    {'4', key_down},
    fill({"451.5", "456.5", "451.5125", "456.5125"}),
    {key_f4, key_down},
    fill({"452.0", "457.0"}),
    {key_f2},
});

// Key @: PLL lock 96 ms, scan 262 ms, handshake 400 ms, inverted.
const keys_t internal_settings = cat({{'@'}, fill({"96", "262", "400", "1"}), {key_esc}});

const keys_t mixed_session = cat({
    {'3'},
    channel_type('c'),
    fill({"463.5375", "468.5375", "1", "1", "", "1", "", "67", "67"}),
    {key_f4},
    ltr_channel("12", "1"),
    {key_f4},
    ltr_channel("249", "2"),
    {key_f4},
    channel_type('c'),
    {key_f2},
    two_systems,
    internal_settings,
    radio_settings,
});

// 25 trunked channels on 11 systems of 24 repeaters each: the largest
// repeater table that fits beside 25 channels, to the image's last bytes.
void trunked_full(personality& p) {
    for (int ch = 1; ch <= 25; ++ch) {
        p.mode_array[ch] = 'T';
        ltr_type& t = p.chan[ch].ltr;
        t = ltr_type{};
        t.ltr_id = (ch * 37) % 250;
        t.pri_rx_id = (ch * 11) % 250;
        t.home_chan = ch % 24 + 1;
        t.sys_num = (ch - 1) % 11 + 1;
        t.id_transp_enb = ch % 2;
        t.blk_dec_low_id = ch;
        t.blk_dec_hi_id = 200 + ch;
        t.interconnect = ch % 3 == 0;
        t.call_led = ch % 4 == 0;
        t.scanner = ch % 2 == 0;
        t.scan_group = ch % 8;
        t.time_out_timer = ch % 5 != 0;
        t.rf_pwr = ch % 2;
        t.area = ch % 7 == 0;
    }
    for (int s = 1; s <= 11; ++s) {
        sys_freq& sys = p.sys_freq_table[s];
        sys.sys_used = 1;
        for (int n = 1; n <= num_repeaters; ++n) {
            const float step = 0.0125f * static_cast<float>(24 * (s - 1) + n);
            sys_tx(sys, n) = 451.0f + step;
            sys_rx(sys, n) = 456.0f + step;
        }
    }
}

void random_seed_7(personality& p) {
    std::mt19937 rng(7);
    random_personality(rng, p);
}

// How an image is made: keys typed from the main menu (the last of them
// saving NAME.rad with key 6), or a personality set in code and built.
struct image_recipe {
    const char* name;
    const char* made_by;
    keys_t typed;
    void (*set)(personality&);
};

const image_recipe recipes[] = {
    {"empty", "the start-up personality, saved with key 6", {}, nullptr},
    {"conventional", "three conventional channels and the radio settings typed in",
     cat({conventional_channels, radio_settings}), nullptr},
    {"mixed", "conventional and trunked channels, two systems and every setting typed in",
     mixed_session, nullptr},
    {"random_seed_7", "the tests' random generator with seed 7", {}, random_seed_7},
    {"trunked_full", "25 trunked channels on 11 full systems, set in code", {}, trunked_full},
};

void PrintTo(const image_recipe& r, std::ostream* os) {
    *os << r.name;
}

std::string image_path(const std::string& name, const char* ext) {
    return test_data_path(images_dir + name + ext);
}

class image_files : public console_test, public ::testing::WithParamInterface<image_recipe> {
  protected:
    void SetUp() override {
        console_test::SetUp();
        dir.enter();
    }

    // Makes NAME.rad from its recipe.
    void make_image(const image_recipe& r) {
        std::string bytes;
        if (r.set) {
            personality p;
            r.set(p);
            unsigned char image[e2_size];
            ASSERT_EQ(image_build(p, image), image_build_result::built)
                << "the repeater table does not fit";
            bytes.assign(reinterpret_cast<const char*>(image), e2_size);
        } else {
            auto ctx = std::make_unique<menu_context>();
            main_menu_start(*ctx);
            const std::string file = std::string(r.name) + ".rad";
            for (int k : cat({r.typed, save_as(file)})) backend.push_keys({k});
            while (backend.keys_left() > 0) ASSERT_TRUE(main_menu_step(*ctx));
            ASSERT_TRUE(read_whole_file(dir / file, bytes)) << "key 6 saved no " << file;
        }
        ASSERT_TRUE(write_whole_file(image_path(r.name, ".rad"), bytes));
    }

    scratch_dir dir;
};

TEST_P(image_files, ReportDumpAndRebuildMatch) {
    const image_recipe& r = GetParam();
    SCOPED_TRACE(r.made_by);
    if (golden_update_requested()) make_image(r);
    std::string file;
    ASSERT_TRUE(read_whole_file(image_path(r.name, ".rad"), file))
        << "no image " << r.name << ".rad " << golden_update_hint(images_dir);
    ASSERT_EQ(file.size(), static_cast<std::size_t>(e2_size));
    unsigned char image[e2_size];
    std::memcpy(image, file.data(), e2_size);

    ASSERT_TRUE(image_problems(image).empty());
    personality p;
    image_decode(image, p);

    std::string report = config_report_text(p);
    const std::size_t nl = report.find('\n');
    ASSERT_NE(nl, std::string::npos);
    EXPECT_TRUE(std::regex_match(report.substr(0, nl), date_line)) << report.substr(0, nl);
    report = fixed_date_line + report.substr(nl);
    EXPECT_TRUE(matches_golden_text(images_dir + std::string(r.name) + ".txt", report));
    EXPECT_TRUE(
        matches_golden_text(images_dir + std::string(r.name) + ".dum", eeprom_dump_text(image)));

    // Saved back: the same bytes, the erased ones included.
    unsigned char rebuilt[e2_size];
    std::memset(rebuilt, 0, e2_size);
    ASSERT_EQ(image_build(p, rebuilt), image_build_result::built);
    for (int i = 0; i < e2_size; ++i)
        ASSERT_EQ(rebuilt[i], image[i]) << "byte " << i << " of " << r.name << ".rad";
}

INSTANTIATE_TEST_SUITE_P(images, image_files, ::testing::ValuesIn(recipes),
                         [](const ::testing::TestParamInfo<image_recipe>& param_info) {
                             return std::string(param_info.param.name);
                         });

// Every file in the folder belongs to an image that is checked: a file
// added without its recipe, or a leftover, is not silently ignored.
TEST(image_files_folder, HoldsOnlyTheCheckedImages) {
    if (golden_update_requested()) GTEST_SKIP() << "the images are being made anew";
    std::set<std::string> expected{".gitattributes", "README.md"};
    for (const auto& r : recipes)
        for (const char* ext : {".rad", ".txt", ".dum"}) expected.insert(r.name + std::string(ext));
    std::set<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(test_data_path(images_dir)))
        found.insert(entry.path().filename().string());
    EXPECT_EQ(found, expected);
}

}  // namespace
