// The fixture of the command-line tests: the real program run in its own
// directory next to small data files made for the test.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/run_qor.h"
#include "encoding/eeprom_image.h"
#include "encoding/eeprom_layout.h"
#include "encoding/personality.h"
#include "files/data_file.h"
#include "support/console_fixture.h"
#include "support/scratch_dir.h"

namespace file_commands {

namespace fs = std::filesystem;
using namespace eeprom_layout;
using bytes = std::vector<unsigned char>;

class file_commands_test : public console_test {
  protected:
    void SetUp() override {
        console_test::SetUp();
        dir.enter();
        fs::create_directory(dir / "run");
    }

    // The program runs in its own directory, next to the files, so that
    // anything it leaves behind shows.
    qor_run qor(const std::vector<std::string>& args, const std::string& input = "") {
        return run_qor(args, dir / "run", input);
    }
    std::vector<std::string> left_in_run() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir / "run"))
            names.push_back(e.path().filename().string());
        return names;
    }
    std::vector<std::string> files_in_dir() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Saves p through key '6''s own path: the image build, the dump it
    // leaves, the data file.
    void save_as_the_menu_does(const char* name, personality& p) {
        std::strcpy(file_name, name);
        fs::remove(dir / name);  // no question of replacing it
        keys({'w'});
        ASSERT_EQ(write_to_disk(file_name, p, menu_image), 0);
    }

    scratch_dir dir;
    char file_name[60] = {};
    unsigned char menu_image[e2_size] = {};  // the image the menu's keys build and load
};

// Channel 1 conventional, channel 2 trunked on system 2, channel 3
// conventional; systems 1 and 2 in use.
// p is left holding that personality.
inline bytes mixed_image(personality& p) {
    p = personality{};
    for (int ch : {1, 3}) {
        p.mode_array[ch] = 'C';
        p.chan[ch].convent = conv_type{};
        p.chan[ch].convent.rx_freq = 450.0125f;
        p.chan[ch].convent.tx_freq = 450.0f;
    }
    p.mode_array[2] = 'T';
    p.chan[2].ltr = ltr_type{};
    p.chan[2].ltr.sys_num = 2;
    for (int s : {1, 2}) p.sys_freq_table[s].sys_used = 1;
    bytes image(e2_size);
    EXPECT_EQ(image_build(p, image.data()), image_build_result::built);
    return image;
}

inline bytes mixed_image() {
    personality p;
    return mixed_image(p);
}

inline bytes with(bytes image, int address, unsigned char value) {
    image[address] = value;
    return image;
}

// 8 trunked channels naming system 13: the table ends at 2048, inside the
// image, where a saved image must end it below 2047.
inline bytes unsaveable_image() {
    bytes image = mixed_image();
    image[channel_count_address] = 8;
    for (int ch = 1; ch <= 8; ++ch) {
        std::memcpy(&image[record_address(ch)], ltr_template, record_size);
        image[record_address(ch) + sys_num_offset] = 13;
    }
    image[table_start_address] = table_start_for(8) & 0xFF;
    image[table_start_address + 1] = table_start_for(8) >> 8;
    std::fill(image.begin() + table_start_for(8), image.end(), 0xFF);
    return image;
}

inline std::string text_of(const bytes& b) {
    return std::string(b.begin(), b.end());
}

inline std::string first_line(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

}  // namespace file_commands
