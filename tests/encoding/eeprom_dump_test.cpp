#include "encoding/eeprom_dump.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "encoding/eeprom_image.h"
#include "support/image_fixture.h"

namespace {

// The dump of the start-up personality's image.
class EepromDump : public image_test {
  protected:
    void SetUp() override {
        image_test::SetUp();
        personality fresh;
        ASSERT_EQ(image_build(fresh, img), image_build_result::built);
    }
    unsigned char img[e2_size];
};

constexpr std::size_t line_size = 18;  // 14 characters, two digits, CR LF

TEST_F(EepromDump, DefaultImageText) {
    {
        // An older, longer dump is replaced, not overwritten in place.
        std::ofstream old("eeprom.dum");
        old << std::string(100000, 'x');
    }
    ASSERT_TRUE(write_eeprom_dump(img));
    const std::string text = file_text("eeprom.dum");
    ASSERT_EQ(text.size(), 2048 * line_size);

    struct Line {
        int address;
        const char* text;
    };
    const Line lines[] = {
        {0, " 0            C5\r\n"},    {9, " 9            FF\r\n"},
        {10, " 10           FF\r\n"},   {12, " 12           08\r\n"},
        {22, " 22           0A\r\n"},   {99, " 99           FF\r\n"},
        {100, " 100          FF\r\n"},  {999, " 999          FF\r\n"},
        {1000, " 1000         FF\r\n"}, {2047, " 2047         FF\r\n"},
    };
    for (const Line& l : lines)
        EXPECT_EQ(text.substr(l.address * line_size, line_size), l.text) << l.address;
}

TEST_F(EepromDump, DumpThatCannotBeCreatedIsSkipped) {
    // A directory in the dump's place: no file can be created under that name.
    ASSERT_EQ(mkdir("eeprom.dum", 0700), 0);
    EXPECT_FALSE(write_eeprom_dump(img));
    EXPECT_TRUE(std::filesystem::is_directory("eeprom.dum"));
}

// A pipe under the dump's name is no file to replace: skipped at once, the
// build never waits for a reader.
TEST_F(EepromDump, PipeUnderTheNameIsSkipped) {
    ASSERT_EQ(mkfifo("eeprom.dum", 0600), 0);
    EXPECT_FALSE(write_eeprom_dump(img));
    EXPECT_TRUE(std::filesystem::is_fifo("eeprom.dum"));
}

// "eeprom.dum" as a link to another file: the dump takes the name itself,
// and the file the link named keeps what it held.
TEST_F(EepromDump, LinkUnderTheNameIsReplacedNotFollowed) {
    namespace fs = std::filesystem;
    {
        std::ofstream notes("notes.txt");
        notes << "the technician's notes";
    }
    fs::create_symlink("notes.txt", "eeprom.dum");
    ASSERT_TRUE(write_eeprom_dump(img));
    EXPECT_EQ(file_text("notes.txt"), "the technician's notes");
    EXPECT_FALSE(fs::is_symlink("eeprom.dum"));
    EXPECT_EQ(file_text("eeprom.dum"), eeprom_dump_text(img));
    // Only the two names are there: no temporary file is left.
    int names = 0;
    for (const auto& e : fs::directory_iterator(".")) names += e.is_symlink() ? 100 : 1;
    EXPECT_EQ(names, 2);
}

}  // namespace
