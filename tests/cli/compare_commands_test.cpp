// diff and check run as the real program on small data files made in a
// temporary directory: exit status, standard output, standard error, and
// the files left behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "cli/file_commands_fixture.h"
#include "encoding/eeprom_image.h"
#include "encoding/personality.h"
#include "files/config_report.h"
#include "files/data_file.h"
#include "support/random_personality.h"

namespace {

using namespace file_commands;
using namespace eeprom_layout;
namespace fs = std::filesystem;

// ---- diff ----

TEST_F(file_commands_test, DiffTellsTheDifferencesAndItsStatus) {
    // mixed_image leaves p holding the personality behind a, so changing one field and building
    // again gives an image that differs from a through that field alone.
    personality p;
    const bytes a = mixed_image(p);
    p.chan[1].convent.tx_freq = 450.025f;
    bytes edited(e2_size);
    ASSERT_EQ(image_build(p, edited.data()), image_build_result::built);
    // How many bytes the new frequency touches depends on the encoding, so the count and the first
    // offset are measured here and go into the expected summary. first stays -1 until a difference
    // is met.
    int differing = 0, first = -1;
    for (int i = 0; i < e2_size; ++i)
        if (a[i] != edited[i]) {
            ++differing;
            if (first < 0) first = i;
        }
    // With no difference the edited row would expect status 1 and a first offset of -1, so the
    // test stops here.
    ASSERT_GT(differing, 0);
    dir.write("a.rad", a);
    dir.write("copy.rad", a);
    dir.write("edited.rad", edited);
    // Three copies of a with one byte changed. Byte 0 goes from C5 to C4 and belongs to no
    // setting, so without --bytes just the summary tells of it. Byte 2 goes from 06 to 05, the
    // timer in tens of seconds, 60 to 50. Byte 14 is the third of the four divider bytes that
    // start at 0x000C.
    dir.write("fixed.rad", with(a, 0, 0xC4));
    dir.write("timer.rad", with(a, 2, 0x05));
    dir.write("other.rad", with(a, 14, 0x0B));
    dir.write("short.rad", bytes(100, 0));
    // The longest possible summary, 2048 bytes differing, takes 35 characters with its newline, so
    // 64 are enough.
    char summary[64];
    std::snprintf(summary, sizeof summary, "%d %s, first at 0x%04X\n", differing,
                  differing == 1 ? "byte differs" : "bytes differ", first);
    struct row {
        std::vector<std::string> args;
        int status;
        std::string out, err;
    };
    // Status 0 means no difference, 1 a difference, and 2 that the two could not be compared. A
    // file of the wrong size or with wrong divider bytes therefore gives 2 here, where check gives
    // 1. --bytes is taken before or after the files. The names start with ../ because the program
    // runs in the directory run, below the files.
    const row rows[] = {
        {{"diff", "../a.rad", "../copy.rad"}, 0, "", ""},
        {{"diff", "../a.rad", "../a.rad"}, 0, "", ""},
        {{"diff", "../a.rad", "../edited.rad"},
         1,
         "channel 1 Transmit Frequency: 450.0000 -> 450.0250\n" + std::string(summary),
         ""},
        {{"diff", "../a.rad", "../fixed.rad"}, 1, "1 byte differs, first at 0x0000\n", ""},
        {{"diff", "../a.rad", "../timer.rad"},
         1,
         "Time out timer: 60 -> 50\n1 byte differs, first at 0x0002\n",
         ""},
        {{"diff", "--bytes", "../a.rad", "../timer.rad"},
         1,
         "Time out timer: 60 -> 50\n0x0002: 06 -> 05 (Time out timer)\n1 byte differs, first at "
         "0x0002\n",
         ""},
        {{"diff", "../a.rad", "../fixed.rad", "--bytes"},
         1,
         "0x0000: C5 -> C4 (header, fixed byte)\n1 byte differs, first at 0x0000\n",
         ""},
        {{"diff", "../a.rad", "../other.rad"},
         2,
         "",
         "qor: ../other.rad: reference divider bytes 0x000C-0x000F are 08 01 0B 01, this radio's "
         "are 08 01 0A 01 (made for another reference frequency, read from an erased radio, or "
         "no data file at all)\n"},
        {{"diff", "../short.rad", "../a.rad"},
         2,
         "",
         "qor: ../short.rad: not a data file (100 bytes, a data file has 2048)\n"},
        {{"diff", "../a.rad", "../missing.rad"},
         2,
         "",
         "qor: ../missing.rad: cannot open: No such file or directory\n"},
        {{"diff", "-", "-"}, 2, "", "qor: standard input ('-') can be read only once\n"},
    };
    for (const row& r : rows) {
        const qor_run got = qor(r.args);
        EXPECT_EQ(got.status, r.status) << r.args[1] << " " << r.args[2];
        EXPECT_EQ(got.out, r.out) << r.args[1] << " " << r.args[2];
        EXPECT_EQ(got.err, r.err) << r.args[1] << " " << r.args[2];
    }
    // One side on standard input.
    const qor_run piped = qor({"diff", "../timer.rad", "-"}, text_of(a));
    // The file is the first side and standard input the second, the reverse of the timer row
    // above, so the values swap while the count and offset stay.
    EXPECT_EQ(piped.status, 1);
    EXPECT_EQ(piped.out, "Time out timer: 50 -> 60\n1 byte differs, first at 0x0002\n");
    EXPECT_TRUE(left_in_run().empty());
}

// ---- check ----

TEST_F(file_commands_test, CheckTellsWhatEachFileIsAndHolds) {
    dir.write("good.rad", mixed_image());
    dir.write("short.rad", bytes(1024, 0xFF));
    // Byte 13 is the second divider byte, changed from 01 to 02. The next two files are each one
    // past a limit: 51 channels of 50, and system 100 of 99. The system number goes into record 2
    // because channel 2 is the trunked one in mixed_image.
    dir.write("other.rad", with(mixed_image(), 13, 0x02));
    dir.write("many.rad", with(mixed_image(), channel_count_address, 51));
    dir.write("high.rad", with(mixed_image(), record_address(2) + sys_num_offset, 100));
    dir.write("full.rad", unsaveable_image());
    // The byte figures fit 48 + 16 x (channels + 9 x systems): 3 channels with 2 systems give 48 +
    // 16 x 21 = 384, and 8 with 13 give 48 + 16 x 125 = 2048. The limit of 124 in the warning
    // below thus comes to 2032 bytes.
    const std::string good =
        "../good.rad: ok, 3 channels (2 conventional, 1 trunked), 2 systems, "
        "384 of 2048 bytes\n";
    struct row {
        std::vector<std::string> args;
        int status;
        std::string out, err;
    };
    // A warning keeps status 0, a refused file gives 1 and an unreadable one 2. With several files
    // the highest status wins, and a bad or missing file does not keep the later ones from being
    // checked. -q silences the warning on standard error but leaves the verdict on standard
    // output.
    const row rows[] = {
        {{"check", "../good.rad"}, 0, good, ""},
        {{"check", "../short.rad"},
         1,
         "../short.rad: bad\n",
         "qor: ../short.rad: not a data file (1024 bytes, a data file has 2048)\n"},
        {{"check", "../other.rad"},
         1,
         "../other.rad: bad\n",
         "qor: ../other.rad: reference divider bytes 0x000C-0x000F are 08 02 0A 01, this radio's "
         "are 08 01 0A 01 (made for another reference frequency, read from an erased radio, or "
         "no data file at all)\n"},
        {{"check", "../many.rad"},
         1,
         "../many.rad: bad\n",
         "qor: ../many.rad: holds 51 channels (byte 0x0004), the radio has 50\n"},
        {{"check", "../high.rad"},
         1,
         "../high.rad: bad\n",
         "qor: ../high.rad: channel 2 names system 100, the radio has systems 1 to 99\n"},
        {{"check", "../full.rad"},
         0,
         "../full.rad: warning, 8 channels (0 conventional, 8 trunked), 13 systems, 2048 of "
         "2048 bytes\n",
         "qor: warning: ../full.rad: cannot be saved back as it stands: its channels name systems "
         "up to 13, so systems 1 to 13 all count, and 8 channels with 13 systems need 2048 bytes, "
         "past the limit of a saved image (channels + 9 x systems at most 124)\n"},
        {{"-q", "check", "../full.rad"},
         0,
         "../full.rad: warning, 8 channels (0 conventional, 8 trunked), 13 systems, 2048 of "
         "2048 bytes\n",
         ""},
        {{"check", "../good.rad", "../short.rad", "../good.rad"},
         1,
         good + "../short.rad: bad\n" + good,
         "qor: ../short.rad: not a data file (1024 bytes, a data file has 2048)\n"},
        {{"check", "../missing.rad", "../short.rad", "../good.rad"},
         2,
         "../missing.rad: unreadable\n../short.rad: bad\n" + good,
         "qor: ../missing.rad: cannot open: No such file or directory\nqor: ../short.rad: not a "
         "data file (1024 bytes, a data file has 2048)\n"},
    };
    for (const row& r : rows) {
        const qor_run got = qor(r.args);
        EXPECT_EQ(got.status, r.status) << r.args.back();
        EXPECT_EQ(got.out, r.out) << r.args.back();
        EXPECT_EQ(got.err, r.err) << r.args.back();
    }
    const qor_run piped = qor({"check", "-"}, text_of(mixed_image()));
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.out,
              "standard input: ok, 3 channels (2 conventional, 1 trunked), 2 systems, "
              "384 of 2048 bytes\n");
    // The message gives all 100000 bytes, so the input is counted to its end and not just until it
    // is longer than a data file.
    const qor_run long_pipe = qor({"check", "-"}, std::string(100000, 'x'));
    EXPECT_EQ(long_pipe.err,
              "qor: standard input: not a data file (100000 bytes, a data file has "
              "2048)\n");
    EXPECT_TRUE(left_in_run().empty());
}

}  // namespace
