// The file commands run as the real program on small data files made in a
// temporary directory: exit status, standard output, standard error, and
// the files left behind. Here: report, dump, and the command line itself.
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

// ---- report and dump ----

TEST_F(file_commands_test, ReportIsTheTextKeyWWritesForTheFile) {
    // Fixed seeds, so a failure names a personality that can be made again.
    for (unsigned seed = 1; seed <= 4; ++seed) {
        std::mt19937 rng(seed);
        personality p;
        random_personality(rng, p);
        save_as_the_menu_does("radio.rad", p);
        // The full-screen program loads the file and writes its report.
        personality loaded;
        // The key is handed over before the call that takes it, as save_as_the_menu_does does with
        // 'w'.
        keys({'r'});
        ASSERT_EQ(read_from_disk(file_name, loaded, menu_image), 0);
        qor_run r;
        std::string menu_report;
        // The report is dated to the second; a second may pass between the two.
        for (int attempt = 0; attempt < 3; ++attempt) {
            // Both reports carry the time in their first line. When the second changes between
            // them the first lines differ and both are made again, up to three times. If they
            // still differ, the comparison below fails and shows them.
            r = qor({"report", "../radio.rad"});
            keys({'x'});
            // Writes radio.txt next to radio.rad from the personality that was loaded, so the
            // menu's report starts from the same file as the program's.
            wrt_cfg(file_name, loaded);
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
        // This report was made later than the menu's, so its date may differ; both are compared
        // from the end of the first line on.
        EXPECT_EQ(written.substr(written.find('\n')), menu_report.substr(menu_report.find('\n')));
    }
    EXPECT_TRUE(left_in_run().empty());
}

TEST_F(file_commands_test, DumpIsTheDumpASaveLeaves) {
    for (unsigned seed = 1; seed <= 4; ++seed) {
        std::mt19937 rng(seed);
        personality p;
        random_personality(rng, p);
        save_as_the_menu_does("radio.rad", p);
        // Saving left this dump behind on its way to the data file, so it shows the image that
        // radio.rad holds.
        const std::string menu_dump = dir.read_text("eeprom.dum");
        // One line of 18 characters for each byte of the image, line end included: " 12" and 11
        // spaces, two digits, then \r\n. That makes 36864 characters in all.
        ASSERT_EQ(menu_dump.size(), 2048u * 18u);

        qor_run r = qor({"dump", "../radio.rad"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, menu_dump) << seed;

        // The same bytes through standard input must give the same text, so nothing in a dump may
        // depend on the name of the file.
        r = qor({"dump", "-"}, text_of(dir.read("radio.rad")));
        EXPECT_EQ(r.out, menu_dump) << seed;

        // The option stands before the file here and after it in the report test; both orders have
        // to work.
        r = qor({"dump", "-o", "../copy.dum", "../radio.rad"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(dir.read_text("copy.dum"), menu_dump);
    }
    EXPECT_TRUE(left_in_run().empty());
}

TEST_F(file_commands_test, ReportAndDumpOfFilesTheRadioCannotTake) {
    dir.write("short.rad", bytes(1024, 0xFF));
    // Byte 12 is the first divider byte, 0x000C in the message, changed from 08 to 09. The size
    // stays right, which is why dump can still show this file but not the short one.
    dir.write("other.rad", with(mixed_image(), 12, 0x09));
    const std::string other_reason =
        "reference divider bytes 0x000C-0x000F are 09 01 0A 01, this radio's are 08 01 0A 01 "
        "(made for another reference frequency, read from an erased radio, or no data file at all)";
    struct row {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    // Status 1 is for a file that was read and refused, 2 for one that could not be read. The last
    // row names the directory above run: it fails at reading, not at opening, and the message
    // keeps the two apart.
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
        // A refused file must leave standard output empty, so that a pipe or a redirected file
        // does not receive half a report.
        EXPECT_EQ(got.out, "") << r.args[1];
        EXPECT_EQ(got.err, r.err) << r.args[1];
    }
    // The dump shows such a file as it stands, which is what it is for.
    const qor_run dumped = qor({"dump", "../other.rad"});
    // Divider bytes that make report refuse the file are just a warning to dump: the status is 0
    // and the reason goes to standard error, with the whole dump on standard output.
    EXPECT_EQ(dumped.status, 0);
    EXPECT_NE(dumped.out.find(" 12           09\r\n"), std::string::npos);
    EXPECT_EQ(dumped.err,
              "qor: warning: ../other.rad: " + other_reason + "; dumped as it stands\n");
    EXPECT_TRUE(left_in_run().empty());
}

TEST_F(file_commands_test, OutputsGoOnlyWhereTheyAreNamedAndWhole) {
    dir.write("radio.rad", mixed_image());
    // Read back before the first command, to prove below that the refused run left the data file
    // as it was.
    const bytes original = dir.read("radio.rad");
    // An input is never the output.
    qor_run r = qor({"report", "../radio.rad", "-o", "../radio.rad"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "qor: -o ../radio.rad: is also the data file (FILE); nothing was written\n");
    EXPECT_EQ(dir.read("radio.rad"), original);
    // A directory that is not there: nothing is made.
    r = qor({"dump", "../radio.rad", "-o", "../nowhere/radio.dum"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "qor: ../nowhere/radio.dum: cannot create: No such file or directory\n");
    // An old output is replaced whole; '-' is standard output.
    dir.write("radio.dum", std::string(100000, 'z'));
    r = qor({"dump", "../radio.rad", "-o", "../radio.dum"});
    EXPECT_EQ(r.status, 0);
    // The old file of 100000 characters is longer than a dump of 36864, so writing over it without
    // cutting it short would leave a tail of z and fail here.
    EXPECT_EQ(dir.read_text("radio.dum"), qor({"dump", "../radio.rad", "-o", "-"}).out);
    // The whole list is compared, so a temporary file left beside the output, or anything made by
    // the refused runs, would show as an extra name.
    EXPECT_EQ(files_in_dir(), (std::vector<std::string>{"radio.dum", "radio.rad", "run"}));
    EXPECT_TRUE(left_in_run().empty());
}

// ---- the command line itself ----

TEST_F(file_commands_test, UsageAsCommandLineToolsHaveIt) {
    // A name that looks like an option, for the "--" runs further down.
    dir.write("-odd.rad", mixed_image());
    struct row {
        std::vector<std::string> args;
        int status;
        std::string out, err;
    };
    // None of the data files named here exist in the run directory, yet the messages are about
    // usage: the command line is judged before a file is opened. The hint points to qor --help
    // while no command is known, and to the command's own help after that. An option is named by
    // its long form, so -o is reported as --output.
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
    // Run in the directory of the file itself, through run_qor, because the ../ that the qor
    // helper needs would hide the leading '-'.
    qor_run got = run_qor({"check", "--", "-odd.rad"}, dir.path());
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.out, odd);
    // "--" holds for all the arguments after it, not just the next one.
    got = run_qor({"check", "--", "-odd.rad", "-odd.rad"}, dir.path());
    EXPECT_EQ(got.out, odd + odd);
    // Without "--" the same name is taken for an option and refused with status 2.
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
        // The example must follow its heading directly and begin with the command it explains.
        EXPECT_NE(h.out.find("Example:\n  qor " + std::string(command)), std::string::npos)
            << h.out;
    }
    EXPECT_TRUE(left_in_run().empty());
}

}  // namespace
