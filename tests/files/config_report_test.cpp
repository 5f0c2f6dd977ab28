/*
 * Runs wrt_cfg on a scripted console in a scratch directory and reads back the text report it
 * leaves beside the data file. A typical test fills the personality p or plants files, queues one
 * key for the closing prompt, calls wrt_cfg, then checks the report, the help line and the
 * recorded tones. The report carries its time of printing, so split_date cuts off the first line,
 * which is matched against a pattern, while the rest is compared exactly. wrt_cfg returns 0 after
 * a failure too, so failures are recognised by the help line and the tone.
 */
#include "files/config_report.h"

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "encoding/eeprom_image.h"
#include "encoding/personality.h"
#include "support/console_fixture.h"
#include "support/file_size_limit.h"
#include "support/scratch_dir.h"

namespace {

// The hour is padded with a blank, not a zero: " 9:05:00" matches and "09:05:00" does not.
// regex_match has to cover the whole line, so stray text before or after the stamps fails as well.
const std::regex date_line(
    R"(Date printed: \d\d-\d\d-\d{4}\t\tTime printed: [ 1-2]\d:[0-5]\d:[0-5]\d)");

// Binary mode keeps line ends and the form feed byte for byte. A file that cannot be opened gives
// an empty string instead of an error; the date check on the expected text then fails.
std::string expected_file(const char* name) {
    std::ifstream f(std::string(QOR_TEST_DATA_DIR) + "/files/data/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Splits a report into its date line and the rest.
std::pair<std::string, std::string> split_date(const std::string& report) {
    // The newline stays with the second part, which is why expected texts start with the line end
    // of the date line. Without a newline the whole text counts as the date line.
    auto nl = report.find('\n');
    if (nl == std::string::npos) return {report, ""};
    return {report.substr(0, nl), report.substr(nl)};
}

class config_report_test : public console_test {
  protected:
    void SetUp() override {
        console_test::SetUp();
        // The tests pass relative names such as "radio.rad", so the scratch directory has to be
        // entered before wrt_cfg is called.
        dir.enter();
    }
    scratch_dir dir;
    personality p;
};

TEST(report_file_name, CutAtTheFirstPointOfTheLastNamePart) {
    struct row {
        const char* data_file;
        const char* report;
    };
    // The cut falls at the first point after the last slash: "a.b.c" loses both endings, while the
    // point in "v1.2/fleet" belongs to the directory and stays. With nothing before the point,
    // ".txt" alone is left.
    const row rows[] = {
        {"radio.rad", "radio.txt"},
        {"fleet", "fleet.txt"},
        {"../data/radio.rad", "../data/radio.txt"},
        {"a.b.c", "a.txt"},
        {"v1.2/fleet", "v1.2/fleet.txt"},
        {"/abs/dir/radio.rad", "/abs/dir/radio.txt"},
        {"", ".txt"},
        {"data/.rad", "data/.txt"},
    };
    for (const auto& r : rows) {
        char name[report_name_max + 1];
        report_file_name(r.data_file, name);
        EXPECT_STREQ(name, r.report) << r.data_file;
    }
}

TEST(report_file_name, TheLongestDataFileNameKeepsItsTxt) {
    // 59 letters and the four of ".txt" make 63 characters, 64 bytes with the terminator.
    std::string longest(59, 'n');
    char name[report_name_max + 1];
    report_file_name(longest.c_str(), name);
    EXPECT_EQ(std::string(name), longest + ".txt");
}

TEST_F(config_report_test, StartUpReport) {
    // Answers the prompt that wrt_cfg shows at its end; keys_left() == 0 below proves that it did
    // wait for a key.
    keys({'x'});
    // A window, colours and a cursor position chosen by the test, so that the checks at the end
    // can tell a restored state from one wrt_cfg left behind.
    console::window(3, 3, 40, 20);
    console::set_attribute(attr_of(white, blue));
    console::goto_xy(4, 5);
    EXPECT_EQ(wrt_cfg("radio.rad", p), 0);
    EXPECT_EQ(backend.keys_left(), 0u);
    auto [date, rest] = split_date(dir.read_text("radio.txt"));
    EXPECT_TRUE(std::regex_match(date, date_line)) << date;
    EXPECT_EQ(rest,
              "\n\nTime out timer = 60 seconds"
              "\nScanner dwell time = 5 seconds"
              "\nChannel monitoring enabled"
              "\nPLL lock time = 80 ms"
              "\nLTR handshake window = 456 ms"
              "\nLTR scan time = 655 ms"
              "\nLTR data not inverted"
              "\n\nConventional Channels: 0, Trunking Channels: 0,  Trunked Systems: 0\f");
    // The notice (the golden screen report_notice) stays on screen; the
    // caller's state is back.
    EXPECT_EQ(help_line(), "Type a key to continue");
    text_info ti;
    console::get_text_info(&ti);
    EXPECT_EQ(ti.winleft, 3);
    EXPECT_EQ(ti.winbottom, 20);
    EXPECT_EQ(ti.attribute, attr_of(white, blue));
    EXPECT_EQ(ti.curx, 4);
    EXPECT_EQ(ti.cury, 5);
}

// Conventional and trunked channels, a channel above an unprogrammed one,
// and a system in use that holds no frequencies.
void load_mixed_personality(personality& p) {
    p.time_out_time = 30;
    // 38 steps of 0.131 s, a value that already lies on a dwell step.
    p.scan_dwell_time = 4.978f;
    p.en_chan_mon = 0;
    p.pll_lock_time = 12;
    p.ltr_handshake = 50;
    p.ltr_scan_time = 3;
    p.ltr_inv = 1;
    p.mode_array[1] = 'C';
    // The values are assigned by position, so reordering the members of conv_type or ltr_type
    // would silently change what this personality means and what the checked-in report must say.
    p.chan[1].convent = conv_type{451.0125f, 456.0125f, 1, 100.0f, 1, 131.8f, 1, 1, 3, 0, 1, 1, 0};
    p.mode_array[2] = 'T';
    p.chan[2].ltr = ltr_type{12, 200, 5, 1, 1, 10, 20, 0, 1, 1, 7, 1, 0, 0, 1};
    // Nothing programs channels 3 to 6 or 8 to 11, so channels 7 and 12 both stand above a gap.
    p.mode_array[7] = 'C';
    p.chan[7].convent = conv_type{460.5f, 465.5f, 2, 23.0f, 2, 754.0f, 0, 0, 0, 1, 0, 0, 1};
    p.mode_array[12] = 'T';
    p.chan[12].ltr = ltr_type{249, 0, 99, 2, 0, 0, 249, 1, 0, 0, 0, 0, 0, 1, 0};
    p.sys_freq_table[1].sys_used = 1;
    sys_tx(p.sys_freq_table[1], 1) = 451.5f;
    sys_rx(p.sys_freq_table[1], 1) = 456.5f;
    sys_tx(p.sys_freq_table[1], 24) = 453.9875f;
    sys_rx(p.sys_freq_table[1], 24) = 458.9875f;
    p.sys_freq_table[2].sys_used = 1;
}

TEST_F(config_report_test, MixedPersonalityMatchesTheCheckedInReport) {
    load_mixed_personality(p);
    keys({'x'});
    wrt_cfg("fleet.rad", p);
    auto [date, rest] = split_date(dir.read_text("fleet.txt"));
    auto [expected_date, expected_rest] = split_date(expected_file("report_mixed.txt"));
    EXPECT_TRUE(std::regex_match(date, date_line)) << date;
    // The two dates differ and are not compared with each other, but the checked-in one must have
    // the same form; this also catches a missing or empty data file.
    EXPECT_TRUE(std::regex_match(expected_date, date_line));
    EXPECT_EQ(rest, expected_rest);
}

TEST_F(config_report_test, ExistingReportIsOverwritten) {
    // Far longer than the report of a start-up personality, and 'z' occurs nowhere in that report,
    // so an old tail left behind by a write without truncation would show.
    dir.write("radio.txt", std::string(5000, 'z'));
    keys({'x'});
    wrt_cfg("radio.rad", p);
    std::string report = dir.read_text("radio.txt");
    EXPECT_EQ(report.find('z'), std::string::npos);
    EXPECT_EQ(report.back(), '\f');
}

TEST_F(config_report_test, ReportNextToADataFileInAnotherDirectory) {
    std::filesystem::create_directory(dir / "data");
    keys({'x'});
    wrt_cfg("data/radio.rad", p);
    EXPECT_TRUE(std::filesystem::exists(dir / "data/radio.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir / ".txt"));
    // A name with an accent gets its report under the same letters on disk.
    keys({'x'});
    // \x81 is the u with umlaut in code page 437; on disk the name is expected in UTF-8, where the
    // same letter is C3 BC. The first call used up its key, hence the second keys().
    wrt_cfg("m\x81ller.rad", p);
    EXPECT_TRUE(std::filesystem::exists(dir / "m\xC3\xBCller.txt"));
}

// A report that cannot be opened or written is told on the help line with
// the beep; after one key the caller gets control back.
TEST_F(config_report_test, FailuresAreToldAndReturn) {
    struct row {
        const char* what;
        void (*prepare)(const scratch_dir&);
        const char* data_file;
        const char* help;
    };
    // /dev/full can be opened but fails on writing, so that row reaches the write error, yet the
    // message is the same as for a failed open. In the last row the text is cut at 80 characters:
    // 29 of message and 51 of the name.
    const row rows[] = {
        {"report name is a directory",
         [](const scratch_dir& d) { std::filesystem::create_directory(d / "fleet.txt"); },
         "fleet.rad", "ERROR, CANNOT OPEN TEMP FILE fleet.txt"},
        {"no such directory", [](const scratch_dir&) {}, "nowhere/fleet.rad",
         "ERROR, CANNOT OPEN TEMP FILE nowhere/fleet.txt"},
        {"disk full",
         [](const scratch_dir& d) { std::filesystem::create_symlink("/dev/full", d / "full.txt"); },
         "full.rad", "ERROR, CANNOT OPEN TEMP FILE full.txt"},
        {"name longer than the help line", [](const scratch_dir&) {},
         "missing-directory-with-a-long-name/and-a-long-file-name-too.rad",
         "ERROR, CANNOT OPEN TEMP FILE missing-directory-with-a-long-name/and-a-long-file-"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        r.prepare(dir);
        // The recorder keeps its tones across rows; without clearing, the second row would find
        // two beeps instead of one.
        clock.tones.clear();
        keys({'x'});
        EXPECT_EQ(wrt_cfg(r.data_file, p), 0);
        EXPECT_EQ(backend.keys_left(), 0u);
        EXPECT_EQ(help_line(), r.help);
        EXPECT_EQ(clock.tones, (std::vector<recorded_tone>{{1000, 500}}));
    }
}

// A report that cannot be written whole leaves the old report as it was.
TEST_F(config_report_test, FailedReportKeepsTheOldOne) {
    dir.write("radio.txt", std::string("the old report"));
    // The old report is written before the limit applies, and the limit is lifted before the
    // results are looked at, so that it affects wrt_cfg and little else.
    file_size_limit limit(100);  // far less than a report
    ASSERT_TRUE(limit.holds());
    keys({'x'});
    wrt_cfg("radio.rad", p);
    limit.lift();
    EXPECT_EQ(help_line(), "ERROR, CANNOT OPEN TEMP FILE radio.txt");
    EXPECT_EQ(dir.read_text("radio.txt"), "the old report");
}

// A data file named like its report ("fleet.txt"), or a link to the file its
// report would be, is never replaced by the report.
TEST_F(config_report_test, ReportNeverReplacesItsDataFile) {
    // These bytes do not carry the radio's reference divider, so the file cannot be spared for
    // looking like a data file: being the very file named as data has to be enough.
    const std::string image(e2_size, '\x5A');
    dir.write("fleet.txt", image);
    dir.write("alias.txt", image);
    std::filesystem::create_symlink("alias.txt", dir / "alias");
    for (const char* data_file : {"fleet.txt", "alias"}) {
        SCOPED_TRACE(data_file);
        clock.tones.clear();
        keys({'x'});
        EXPECT_EQ(wrt_cfg(data_file, p), 0);
        EXPECT_EQ(backend.keys_left(), 0u);
        EXPECT_EQ(help_line(),
                  "The report would replace the data file itself; nothing was written");
        EXPECT_EQ(clock.tones, (std::vector<recorded_tone>{{1000, 500}}));
        EXPECT_EQ(dir.read_text("fleet.txt"), image);
        EXPECT_EQ(dir.read_text("alias.txt"), image);
    }
}

// Any data file of this radio under the report's name is kept, not only the
// current one: "fleet.txt" saved once, now worked on as "fleet.rad". A file
// that only looks like one in size is a report's to replace as ever.
TEST_F(config_report_test, ReportNeverReplacesAnyDataFile) {
    unsigned char built[e2_size];
    ASSERT_EQ(image_build(p, built), image_build_result::built);
    // The length is passed explicitly because an image may contain zero bytes, which would end a C
    // string early.
    const std::string image(reinterpret_cast<const char*>(built), e2_size);
    std::string other_radio = image;
    // Byte 12 is the first of the four reference divider bytes, 08 for this radio. The size stays
    // 2048, so this row separates a check of content from a check of size.
    other_radio[12] = '\x09';  // another reference frequency
    struct row {
        const char* what;
        std::string content;
        bool as_link;
        bool kept;
    };
    const row rows[] = {
        {"a data file", image, false, true},
        {"a link to a data file", image, true, true},
        {"2048 bytes of another radio", other_radio, false, false},
        {"a data file and one byte more", image + "x", false, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // Removes the link itself, not its target. If the link of the second row survived, the
        // third row's write to "fleet.txt" would go through it into "store.rad".
        std::filesystem::remove(dir / "fleet.txt");
        dir.write("store.rad", r.content);
        if (r.as_link)
            std::filesystem::create_symlink("store.rad", dir / "fleet.txt");
        else
            dir.write("fleet.txt", r.content);
        clock.tones.clear();
        keys({'x'});
        // No "fleet.rad" exists here, so a refusal can come only from what already lies under the
        // report's name.
        EXPECT_EQ(wrt_cfg("fleet.rad", p), 0);
        EXPECT_EQ(backend.keys_left(), 0u);
        if (r.kept) {
            EXPECT_EQ(help_line(),
                      "The report would replace a data file of this radio; nothing was written");
            EXPECT_EQ(clock.tones, (std::vector<recorded_tone>{{1000, 500}}));
            EXPECT_EQ(dir.read_text("fleet.txt"), r.content);
        } else {
            EXPECT_EQ(help_line(), "Type a key to continue");
            EXPECT_EQ(dir.read_text("fleet.txt").back(), '\f');
        }
        // Holds for replaced rows too: writing a report must leave the neighbouring file
        // untouched.
        EXPECT_EQ(dir.read_text("store.rad"), r.content);
    }
}

}  // namespace
