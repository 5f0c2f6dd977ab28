// Key 5 counts the bytes it sends from the personality, `qor program` from
// the image: for every data file of the image folder, the personality a
// load gives, built and counted as key 5 does, sends exactly the bytes
// `qor program` sends of the file itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "encoding/eeprom_image.h"
#include "encoding/personality.h"
#include "link/link_core.h"
#include "link/radio_transfer.h"
#include "support/golden_file.h"

namespace {

using bytes = std::vector<unsigned char>;

std::vector<std::string> image_folder_files() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(test_data_path("encoding/images")))
        if (e.path().extension() == ".rad") names.push_back(e.path().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(write_length, KeyFiveSendsWhatQorProgramSendsForEveryImageOfTheFolder) {
    const std::vector<std::string> files = image_folder_files();
    ASSERT_GE(files.size(), 5u);
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        std::string file;
        ASSERT_TRUE(read_whole_file(path, file));
        ASSERT_EQ(file.size(), static_cast<std::size_t>(e2_size));
        const bytes image(file.begin(), file.end());
        ASSERT_TRUE(image_problems(image.data()).empty());

        // qor program: the file's bytes, as far as the image reaches.
        const int program_length = link_image_length(image.data());
        const bytes program_sends(image.begin(), image.begin() + program_length);

        // Key 7, then key 5: the load's personality, built and counted.
        personality p;
        image_decode(image.data(), p);
        unsigned char built[e2_size];
        ASSERT_EQ(image_build(p, built), image_build_result::built);
        const int key_five_length = radio_image_length(p);
        const bytes key_five_sends(built, built + key_five_length);

        EXPECT_EQ(key_five_length, program_length);
        EXPECT_EQ(key_five_sends, program_sends);
    }
}

}  // namespace
