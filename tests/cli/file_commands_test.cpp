// The file commands run as the real program on small data files made in a
// temporary directory: exit status, standard output, standard error, and
// the files left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "cli/run_qor.h"
#include "encoding/eeprom_image.h"
#include "encoding/eeprom_layout.h"
#include "encoding/personality.h"
#include "files/config_report.h"
#include "files/data_file.h"
#include "support/console_fixture.h"
#include "support/random_personality.h"
#include "support/scratch_dir.h"
#include "ui/keys.h"

namespace {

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

    // Saves the personality through key '6''s own path: the image build,
    // the dump it leaves, the data file.
    void save_as_the_menu_does(const char* name) {
        std::strcpy(file_name, name);
        fs::remove(dir / name);  // no question of replacing it
        keys({'w'});
        ASSERT_EQ(write_to_disk(file_name, e2_map), 0);
    }

    scratch_dir dir;
    char file_name[60] = {};
};

// Channel 1 conventional, channel 2 trunked on system 2, channel 3
// conventional; systems 1 and 2 in use.
bytes mixed_image() {
    personality_clear();
    for (int ch : {1, 3}) {
        mode_array[ch] = 'C';
        chan[ch].convent = conv_type{};
        chan[ch].convent.rx_freq = 450.0125f;
        chan[ch].convent.tx_freq = 450.0f;
    }
    mode_array[2] = 'T';
    chan[2].ltr = ltr_type{};
    chan[2].ltr.sys_num = 2;
    for (int s : {1, 2}) sys_freq_table[s].sys_used = 1;
    bytes image(e2_size);
    EXPECT_EQ(image_build(image.data()), 0);
    return image;
}

bytes with(bytes image, int address, unsigned char value) {
    image[address] = value;
    return image;
}

// 8 trunked channels naming system 13: the table ends at 2048, inside the
// image, where a saved image must end it below 2047.
bytes unsaveable_image() {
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

std::string text_of(const bytes& b) {
    return std::string(b.begin(), b.end());
}

std::string first_line(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

// ---- report and dump ----

TEST_F(file_commands_test, ReportIsTheTextKeyWWritesForTheFile) {
    for (unsigned seed = 1; seed <= 4; ++seed) {
        std::mt19937 rng(seed);
        random_personality(rng);
        save_as_the_menu_does("radio.rad");
        // The full-screen program loads the file and writes its report.
        personality_clear();
        keys({'r'});
        ASSERT_EQ(read_from_disk(file_name), 0);
        qor_run r;
        std::string menu_report;
        // The report is dated to the second; a second may pass between the two.
        for (int attempt = 0; attempt < 3; ++attempt) {
            r = qor({"report", "../radio.rad"});
            keys({'x'});
            wrt_cfg(file_name);
            menu_report = dir.read_text("radio.txt");
            if (first_line(r.out) == first_line(menu_report)) break;
        }
        EXPECT_EQ(r.status, 0) << seed;
        EXPECT_EQ(r.err, "") << seed;
        EXPECT_EQ(r.out, menu_report) << seed;
        EXPECT_EQ(r.out.back(), '\f');

        r = qor({"report", "../radio.rad", "-o", "../out.txt"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        const std::string written = dir.read_text("out.txt");
        EXPECT_EQ(written.substr(written.find('\n')), menu_report.substr(menu_report.find('\n')));
    }
    EXPECT_TRUE(left_in_run().empty());
}

TEST_F(file_commands_test, DumpIsTheDumpASaveLeaves) {
    for (unsigned seed = 1; seed <= 4; ++seed) {
        std::mt19937 rng(seed);
        random_personality(rng);
        save_as_the_menu_does("radio.rad");
        const std::string menu_dump = dir.read_text("eeprom.dum");
        ASSERT_EQ(menu_dump.size(), 2048u * 18u);

        qor_run r = qor({"dump", "../radio.rad"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, menu_dump) << seed;

        r = qor({"dump", "-"}, text_of(dir.read("radio.rad")));
        EXPECT_EQ(r.out, menu_dump) << seed;

        r = qor({"dump", "-o", "../copy.dum", "../radio.rad"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(dir.read_text("copy.dum"), menu_dump);
    }
    EXPECT_TRUE(left_in_run().empty());
}

TEST_F(file_commands_test, ReportAndDumpOfFilesTheRadioCannotTake) {
    dir.write("short.rad", bytes(1024, 0xFF));
    dir.write("other.rad", with(mixed_image(), 12, 0x09));
    const std::string other_reason =
        "reference divider bytes 0x000C-0x000F are 09 01 0A 01, this radio's are 08 01 0A 01 "
        "(made for another reference frequency, read from an erased radio, or no data file at all)";
    struct row {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    const row rows[] = {
        {{"report", "../short.rad"},
         1,
         "qor: ../short.rad: not a data file (1024 bytes, a data file has 2048)\n"},
        {{"dump", "../short.rad"},
         1,
         "qor: ../short.rad: not a data file (1024 bytes, a data file has 2048)\n"},
        {{"report", "../other.rad"}, 1, "qor: ../other.rad: " + other_reason + "\n"},
        {{"report", "../missing.rad"},
         2,
         "qor: ../missing.rad: cannot open: No such file or directory\n"},
        {{"report", ".."}, 2, "qor: ..: cannot read: Is a directory\n"},
    };
    for (const row& r : rows) {
        const qor_run got = qor(r.args);
        EXPECT_EQ(got.status, r.status) << r.args[1];
        EXPECT_EQ(got.out, "") << r.args[1];
        EXPECT_EQ(got.err, r.err) << r.args[1];
    }
    // The dump shows such a file as it stands, which is what it is for.
    const qor_run dumped = qor({"dump", "../other.rad"});
    EXPECT_EQ(dumped.status, 0);
    EXPECT_NE(dumped.out.find(" 12           09\r\n"), std::string::npos);
    EXPECT_EQ(dumped.err,
              "qor: warning: ../other.rad: " + other_reason + "; dumped as it stands\n");
    EXPECT_TRUE(left_in_run().empty());
}

TEST_F(file_commands_test, OutputsGoOnlyWhereTheyAreNamedAndWhole) {
    dir.write("radio.rad", mixed_image());
    const bytes original = dir.read("radio.rad");
    // An input is never the output.
    qor_run r = qor({"report", "../radio.rad", "-o", "../radio.rad"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err,
              "qor: ../radio.rad: is an input of this command; it is left as it is and nothing "
              "was written (name another output file)\n");
    EXPECT_EQ(dir.read("radio.rad"), original);
    // A directory that is not there: nothing is made.
    r = qor({"dump", "../radio.rad", "-o", "../nowhere/radio.dum"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "qor: ../nowhere/radio.dum: cannot create: No such file or directory\n");
    // An old output is replaced whole; '-' is standard output.
    dir.write("radio.dum", std::string(100000, 'z'));
    r = qor({"dump", "../radio.rad", "-o", "../radio.dum"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(dir.read_text("radio.dum"), qor({"dump", "../radio.rad", "-o", "-"}).out);
    EXPECT_EQ(files_in_dir(), (std::vector<std::string>{"radio.dum", "radio.rad", "run"}));
    EXPECT_TRUE(left_in_run().empty());
}

// ---- diff ----

TEST_F(file_commands_test, DiffTellsTheDifferencesAndItsStatus) {
    const bytes a = mixed_image();
    chan[1].convent.tx_freq = 450.025f;
    bytes edited(e2_size);
    ASSERT_EQ(image_build(edited.data()), 0);
    int differing = 0, first = -1;
    for (int i = 0; i < e2_size; ++i)
        if (a[i] != edited[i]) {
            ++differing;
            if (first < 0) first = i;
        }
    ASSERT_GT(differing, 0);
    dir.write("a.rad", a);
    dir.write("copy.rad", a);
    dir.write("edited.rad", edited);
    dir.write("fixed.rad", with(a, 0, 0xC4));
    dir.write("timer.rad", with(a, 2, 0x05));
    dir.write("other.rad", with(a, 14, 0x0B));
    dir.write("short.rad", bytes(100, 0));
    char summary[64];
    std::snprintf(summary, sizeof summary, "%d %s, first at 0x%04X\n", differing,
                  differing == 1 ? "byte differs" : "bytes differ", first);
    struct row {
        std::vector<std::string> args;
        int status;
        std::string out, err;
    };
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
    EXPECT_EQ(piped.status, 1);
    EXPECT_EQ(piped.out, "Time out timer: 50 -> 60\n1 byte differs, first at 0x0002\n");
    EXPECT_TRUE(left_in_run().empty());
}

// ---- check ----

TEST_F(file_commands_test, CheckTellsWhatEachFileIsAndHolds) {
    dir.write("good.rad", mixed_image());
    dir.write("short.rad", bytes(1024, 0xFF));
    dir.write("other.rad", with(mixed_image(), 13, 0x02));
    dir.write("many.rad", with(mixed_image(), channel_count_address, 51));
    dir.write("high.rad", with(mixed_image(), record_address(2) + sys_num_offset, 100));
    dir.write("full.rad", unsaveable_image());
    const std::string good =
        "../good.rad: ok, 3 channels (2 conventional, 1 trunked), 2 systems, "
        "384 of 2048 bytes\n";
    struct row {
        std::vector<std::string> args;
        int status;
        std::string out, err;
    };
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
    const qor_run long_pipe = qor({"check", "-"}, std::string(100000, 'x'));
    EXPECT_EQ(long_pipe.err,
              "qor: standard input: not a data file (100000 bytes, a data file has "
              "2048)\n");
    EXPECT_TRUE(left_in_run().empty());
}

// ---- the command line itself ----

TEST_F(file_commands_test, UsageAsCommandLineToolsHaveIt) {
    dir.write("-odd.rad", mixed_image());
    struct row {
        std::vector<std::string> args;
        int status;
        std::string out, err;
    };
    const row rows[] = {
        {{"--version"}, 0, "qor " QOR_VERSION "\n", ""},
        {{"bogus"},
         2,
         "",
         "qor: unknown command 'bogus'\nRun 'qor --help' for the list of commands.\n"},
        {{"-x", "check"},
         2,
         "",
         "qor: unknown option '-x' before the command\nRun 'qor --help' for the list of "
         "commands.\n"},
        {{"-q"}, 2, "", "qor: a command is needed\nRun 'qor --help' for the list of commands.\n"},
        {{"report"},
         2,
         "",
         "qor: report: FILE is required\nRun 'qor report --help' for its usage.\n"},
        {{"diff", "a.rad"},
         2,
         "",
         "qor: diff: B is required\nRun 'qor diff --help' for its usage.\n"},
        {{"report", "a.rad", "b.rad"},
         2,
         "",
         "qor: report: unexpected argument 'b.rad'\nRun 'qor report --help' for its usage.\n"},
        {{"dump", "--bogus", "a.rad"},
         2,
         "",
         "qor: dump: unknown option '--bogus'\nRun 'qor dump --help' for its usage.\n"},
        {{"report", "-o"},
         2,
         "",
         "qor: report: option --output needs a value\nRun 'qor report --help' for its usage.\n"},
    };
    for (const row& r : rows) {
        const qor_run got = qor(r.args);
        EXPECT_EQ(got.status, r.status) << r.args[0];
        EXPECT_EQ(got.out, r.out) << r.args[0];
        EXPECT_EQ(got.err, r.err) << r.args[0];
    }
    // "--" ends the options: a file whose name starts with '-'.
    const std::string odd =
        "-odd.rad: ok, 3 channels (2 conventional, 1 trunked), 2 systems, 384 of 2048 bytes\n";
    qor_run got = run_qor({"check", "--", "-odd.rad"}, dir.path());
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.out, odd);
    got = run_qor({"check", "--", "-odd.rad", "-odd.rad"}, dir.path());
    EXPECT_EQ(got.out, odd + odd);
    got = run_qor({"check", "-odd.rad"}, dir.path());
    EXPECT_EQ(got.status, 2);
    EXPECT_EQ(got.err,
              "qor: check: unknown option '-odd.rad'\nRun 'qor check --help' for its usage.\n");

    const qor_run help = qor({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* text :
         {"Usage: qor [OPTIONS] COMMAND", "report", "dump", "check", "diff", "Exit status", "130"})
        EXPECT_NE(help.out.find(text), std::string::npos) << text;
    for (const char* command : {"report", "dump", "check", "diff"}) {
        const qor_run h = qor({command, "--help"});
        EXPECT_EQ(h.status, 0) << command;
        EXPECT_EQ(h.err, "") << command;
        EXPECT_NE(h.out.find(std::string("Usage: qor ") + command), std::string::npos) << h.out;
        EXPECT_NE(h.out.find("Example:\n  qor " + std::string(command)), std::string::npos)
            << h.out;
    }
    EXPECT_TRUE(left_in_run().empty());
}

}  // namespace
