// The files every command names, as the real program sees them before it
// opens a port or writes a file: outputs that are inputs or each other,
// standard input named twice, empty names, outputs that are no regular
// file, inputs that would block, and output that cannot be written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cli/file_commands_fixture.h"
#include "cli/radio_fixture.h"
#include "link/radio_on_pty.h"
#include "support/ordinary_user.h"

namespace {

using namespace file_commands;
namespace fs = std::filesystem;

const std::string plans = QOR_TEST_DATA_DIR "/plans/data/";

// What a file holds, short enough to read in a failure: its length and a
// hash of its bytes.
std::string summary_of(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::uint64_t hash = 14695981039346656037u;  // FNV-1a
    std::size_t size = 0;
    for (int c; f && (c = std::fgetc(f)) != EOF; ++size)
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
    if (f) std::fclose(f);
    return std::to_string(size) + " bytes, " + std::to_string(hash);
}

// Every name of a directory with what it holds (a link: where it points),
// to show that a refused command left everything as it was.
std::map<std::string, std::string> contents(const std::string& dir) {
    std::map<std::string, std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (e.is_symlink())
            names[name] = "-> " + fs::read_symlink(e.path()).string();
        else if (e.is_regular_file())
            names[name] = summary_of(e.path().string());
        else
            names[name] = "(not a file)";
    }
    return names;
}

class command_files_test : public file_commands_test {
  protected:
    void SetUp() override {
        file_commands_test::SetUp();
        dir.write("radio.rad", mixed_image());
        ASSERT_EQ(link((dir / "radio.rad").c_str(), (dir / "hard.rad").c_str()), 0);
        fs::create_symlink("radio.rad", dir / "link.rad");
        fs::create_symlink("target.csv", dir / "dangling.csv");
        dir.write("U.csv", std::string("unit,ltr_id\nA1,12\n"));
        dir.write("old.log", std::string("{\"result\":\"verified\"}\n"));
        fs::copy_file(plans + "mixed.csv", dir / "plan.csv");
        fs::copy_file(plans + "mixed_systems.csv", dir / "sys.csv");
        fs::create_directory(dir / "sub");
        ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
        // No such device: a command that got as far as its ports would say
        // so, with status 1.
        port = dir / "no-port";
    }

    qor_run qor_here(const std::vector<std::string>& args, const std::string& input = "") {
        return run_qor(args, dir.path(), input);
    }

    std::string port;
};

// An output that is an input, or another output, is refused before any
// port opens and before anything is written, naming both options; so is
// standard input named twice, and two outputs both on standard output.
TEST_F(command_files_test, ClashesAreRefusedBeforeAnythingOpens) {
    // The test holds the data file open, so /proc/PID/fd/N names it.
    const int held = open((dir / "radio.rad").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    const std::string by_proc = "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(held);
    struct row {
        std::vector<std::string> args;
        std::string err;
    };
    const row rows[] = {
        {{"program", "radio.rad", "-p", port, "--yes", "--trace", "radio.rad"},
         "qor: --trace radio.rad: is also the data file (FILE); nothing was written\n"},
        {{"verify", "radio.rad", "-p", port, "--yes", "--log", "radio.rad"},
         "qor: --log radio.rad: is also the data file (FILE); nothing was written\n"},
        {{"program", "radio.rad", "-p", port, "--yes", "--units", "U.csv", "--trace", "U.csv"},
         "qor: --trace U.csv: is also the units file (--units); nothing was written\n"},
        {{"program", "radio.rad", "-p", port, "--yes", "--trace", "old.log", "--log", "old.log"},
         "qor: --log old.log: is also the trace (--trace); nothing was written\n"},
        // A name that is no file yet, given twice.
        {{"read", "-p", port, "--yes", "-o", "new.rad", "--trace", "new.rad"},
         "qor: --trace new.rad: is also the image (-o); nothing was written\n"},
        {{"export", "radio.rad", "-o", "new.csv", "--systems", "./new.csv"},
         "qor: --systems ./new.csv: is also the plan (-o new.csv); nothing was written\n"},
        // ./name, a hard link, a symbolic link, a dangling one, /proc.
        {{"report", "radio.rad", "-o", "./radio.rad"},
         "qor: -o ./radio.rad: is also the data file (FILE radio.rad); nothing was written\n"},
        {{"dump", "radio.rad", "-o", "hard.rad"},
         "qor: -o hard.rad: is also the data file (FILE radio.rad); nothing was written\n"},
        {{"report", "link.rad", "-o", "radio.rad"},
         "qor: -o radio.rad: is also the data file (FILE link.rad); nothing was written\n"},
        {{"export", "radio.rad", "-o", "dangling.csv", "--systems", "target.csv"},
         "qor: --systems target.csv: is also the plan (-o dangling.csv); nothing was written\n"},
        {{"report", "radio.rad", "-o", by_proc},
         "qor: -o " + by_proc + ": is also the data file (FILE radio.rad); nothing was written\n"},
        {{"import", "plan.csv", "--systems", "sys.csv", "-o", "sys.csv"},
         "qor: -o sys.csv: is also the systems file (--systems); nothing was written\n"},
        {{"import", "plan.csv", "--base", "radio.rad", "-o", "link.rad"},
         "qor: -o link.rad: is also the base data file (--base radio.rad); nothing was "
         "written\n"},
        {{"export", "radio.rad", "--systems", "radio.rad"},
         "qor: --systems radio.rad: is also the data file (FILE); nothing was written\n"},
        // Nothing but the radio's records goes to a port.
        {{"program", "radio.rad", "-p", "/dev/null", "--yes", "--trace", "/dev/null"},
         "qor: --trace /dev/null: is also the device of --port /dev/null; nothing was written\n"},
        // Standard input, once.
        {{"import", "-", "--base", "-", "-o", "new.rad"},
         "qor: standard input ('-') can be read only once\n"},
        {{"program", "-", "--units", "-", "-p", port, "--yes"},
         "qor: standard input ('-') can be read only once\n"},
        // Standard output, once.
        {{"read", "-p", port, "--yes", "-o", "-", "--trace", "-"},
         "qor: --trace -: the image and the trace cannot both go to standard output; nothing "
         "was written\n"},
        {{"export", "radio.rad", "--systems", "-"},
         "qor: --systems -: the plan and the systems file cannot both go to standard output; "
         "nothing was written\n"},
    };
    const auto before = contents(dir.path());
    for (const row& r : rows) {
        const qor_run got = qor_here(r.args, text_of(mixed_image()));
        EXPECT_EQ(got.status, 2) << r.args[0] << " " << r.err;
        EXPECT_EQ(got.out, "") << r.err;
        EXPECT_EQ(got.err, r.err);
        EXPECT_EQ(contents(dir.path()), before) << r.err;
    }
    close(held);
}

// A data file appended to through standard output is an output on an
// input, as much as one named with -o.
TEST_F(command_files_test, StandardOutputOnAnInputIsAClash) {
    const auto before = contents(dir.path());
    const qor_run got = run_qor({"report", "radio.rad"}, dir.path(), "", dir / "radio.rad");
    EXPECT_EQ(got.status, 2);
    EXPECT_EQ(
        got.err,
        "qor: standard output: is also the data file (FILE radio.rad); nothing was written\n");
    EXPECT_EQ(contents(dir.path()), before);
}

// An empty name is a usage error naming its option, never "not given" or
// standard output.
TEST_F(command_files_test, EmptyNamesAreUsageErrors) {
    struct row {
        std::vector<std::string> args;
        std::string option;
    };
    const row rows[] = {
        {{"report", "radio.rad", "-o", ""}, "--output"},
        {{"dump", ""}, "FILE"},
        {{"check", "radio.rad", ""}, "FILE"},
        {{"diff", "radio.rad", ""}, "B"},
        {{"export", "radio.rad", "--systems", ""}, "--systems"},
        {{"export", "radio.rad", "-o", ""}, "--output"},
        {{"import", "", "-o", "new.rad"}, "PLAN"},
        {{"import", "plan.csv", "-o", ""}, "--output"},
        {{"import", "plan.csv", "--base", "", "-o", "new.rad"}, "--base"},
        {{"import", "plan.csv", "--systems", "", "-o", "new.rad"}, "--systems"},
        {{"program", "", "-p", port, "--yes"}, "FILE"},
        {{"program", "radio.rad", "-p", port, "--yes", "--units", ""}, "--units"},
        {{"program", "radio.rad", "-p", port, "--yes", "--backup", ""}, "--backup"},
        {{"verify", "radio.rad", "-p", port, "--yes", "--log", ""}, "--log"},
        {{"read", "-p", port, "--yes", "-o", ""}, "--output"},
        {{"read", "-p", port, "--yes", "-o", "new.rad", "--trace", ""}, "--trace"},
    };
    const auto before = contents(dir.path());
    for (const row& r : rows) {
        const qor_run got = qor_here(r.args);
        const std::string& command = r.args[0];
        EXPECT_EQ(got.status, 2) << command << " " << r.option;
        EXPECT_EQ(got.out, "") << command << " " << r.option;
        EXPECT_EQ(got.err, "qor: " + command + ": " + r.option +
                               ": an empty name is no file name\nRun 'qor " + command +
                               " --help' for its usage.\n");
    }
    EXPECT_EQ(contents(dir.path()), before);
}

// Devices, open descriptors and a FIFO that is read take the output as it
// is; a directory, a FIFO nothing reads and a device that takes nothing
// are refused with the reason, the radio commands before any port opens.
TEST_F(command_files_test, OutputsThatAreNoRegularFile) {
    const std::string dump = qor_here({"dump", "radio.rad"}).out;
    ASSERT_EQ(dump.size(), 2048u * 18u);
    struct row {
        std::vector<std::string> args;
        int status;
        std::string out, err;
    };
    const row rows[] = {
        {{"report", "radio.rad", "-o", "/dev/null"}, 0, "", ""},
        {{"export", "radio.rad", "-o", "/dev/null", "--systems", "/dev/null"}, 0, "", ""},
        {{"dump", "radio.rad", "-o", "/dev/stdout"}, 0, dump, ""},
        {{"dump", "radio.rad", "-o", "/dev/stderr"}, 0, "", dump},
        {{"dump", "radio.rad", "-o", "/dev/fd/1"}, 0, dump, ""},
        {{"report", "radio.rad", "-o", "sub"}, 2, "", "qor: sub: a directory; -o names a file\n"},
        {{"report", "radio.rad", "-o", "fifo"},
         2,
         "",
         "qor: fifo: a FIFO that nothing reads; -o names a file, or a FIFO with a reader\n"},
        {{"report", "radio.rad", "-o", "/dev/full"},
         2,
         "",
         "qor: /dev/full: cannot write: No space left on device\n"},
        {{"program", "radio.rad", "-p", port, "--yes", "--trace", "/dev/full"},
         2,
         "",
         "qor: /dev/full: cannot write: No space left on device\n"},
        {{"program", "radio.rad", "-p", port, "--yes", "--trace", "sub"},
         2,
         "",
         "qor: sub: a directory; --trace names a file\n"},
        {{"verify", "radio.rad", "-p", port, "--yes", "--log", "sub"},
         2,
         "",
         "qor: sub: a directory; --log names a file\n"},
        {{"read", "-p", port, "--yes", "-o", "sub"},
         2,
         "",
         "qor: sub: a directory; -o names a file\n"},
        {{"read", "-p", port, "--yes", "-o", "missing/new.rad"},
         2,
         "",
         "qor: missing/new.rad: cannot create: No such file or directory\n"},
    };
    const auto before = contents(dir.path());
    for (const row& r : rows) {
        const qor_run got = qor_here(r.args);
        std::string line;
        for (const std::string& a : r.args) line += a + " ";
        EXPECT_EQ(got.status, r.status) << line;
        EXPECT_EQ(got.out, r.out) << line;
        EXPECT_EQ(got.err, r.err) << line;
    }
    EXPECT_EQ(contents(dir.path()), before);

    // A FIFO with a reader gets the bytes.
    const int reader = open((dir / "fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const qor_run got = qor_here({"dump", "radio.rad", "-o", "fifo"});
    EXPECT_EQ(got.status, 0) << got.err;
    std::string through;
    char buffer[4096];
    for (ssize_t n; (n = read(reader, buffer, sizeof buffer)) > 0;)
        through.append(buffer, static_cast<std::size_t>(n));
    close(reader);
    EXPECT_EQ(through, dump);
}

// A directory that cannot take an output's file is told before any port
// opens, for the read's data file as for the trace.
TEST_F(command_files_test, ADirectoryThatCannotTakeTheOutputIsToldFirst) {
    fs::permissions(dir.path(), fs::perms(0755));
    fs::create_directory(dir / "ro");
    fs::permissions(dir / "ro", fs::perms(0555));
    struct row {
        std::vector<std::string> args;
        std::string err;
    };
    const row rows[] = {
        {{"read", "-p", port, "--yes", "-o", "ro/new.rad"},
         "qor: ro/new.rad: cannot write in ro: Permission denied\n"},
        {{"program", "radio.rad", "-p", port, "--yes", "--trace", "ro/trace.txt"},
         "qor: ro/trace.txt: cannot write in ro: Permission denied\n"},
        {{"report", "radio.rad", "-o", "ro/report.txt"},
         "qor: ro/report.txt: cannot write in ro: Permission denied\n"},
    };
    for (const row& r : rows) {
        qor_run got;
        const bool ran = as_ordinary_user([&] {
            got = qor_here(r.args);
            return got.status == 2 && got.err == r.err;
        });
        EXPECT_TRUE(ran) << r.err;
    }
    fs::permissions(dir / "ro", fs::perms(0755));
    EXPECT_TRUE(fs::is_empty(dir / "ro"));
}

// Export's plan and systems change together: an output that cannot be
// written leaves the other as it was.
TEST_F(command_files_test, ExportChangesBothOutputsOrNeither) {
    dir.write("systems.csv", std::string("old systems\n"));
    for (const char* plan : {"sub", "/dev/full", "missing/plan.csv"}) {
        const qor_run got =
            qor_here({"export", "radio.rad", "--systems", "systems.csv", "-o", plan});
        EXPECT_EQ(got.status, 2) << plan;
        EXPECT_EQ(dir.read_text("systems.csv"), "old systems\n") << plan;
    }
    const std::string plan = qor_here({"export", "radio.rad"}).out;
    const qor_run got =
        qor_here({"export", "radio.rad", "--systems", "systems.csv", "-o", "p.csv"});
    EXPECT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(dir.read_text("systems.csv").rfind("system,", 0), 0u);
    EXPECT_EQ(dir.read_text("p.csv"), plan);
}

// An input that is not a regular file never holds the command: a FIFO
// nothing writes to reads as empty, a pipe with a writer as what comes,
// and an endless device stops at the largest input.
TEST_F(command_files_test, InputsThatAreNoRegularFile) {
    const std::string ok_line =
        ": ok, 3 channels (2 conventional, 1 trunked), 2 systems, 384 of 2048 bytes\n";
    struct row {
        std::vector<std::string> args;
        int status;
        std::string out, err;
    };
    const row rows[] = {
        {{"check", "fifo"},
         1,
         "fifo: bad\n",
         "qor: fifo: not a data file (0 bytes, a data file has 2048)\n"},
        {{"check", "/dev/stdin"}, 0, "/dev/stdin" + ok_line, ""},
        {{"check", "/dev/zero"},
         1,
         "/dev/zero: bad\n",
         "qor: /dev/zero: not a data file (more than 64 MiB, a data file has 2048)\n"},
    };
    for (const row& r : rows) {
        const qor_run got = qor_here(r.args, text_of(mixed_image()));
        EXPECT_EQ(got.status, r.status) << r.args[1];
        EXPECT_EQ(got.out, r.out) << r.args[1];
        EXPECT_EQ(got.err, r.err) << r.args[1];
    }
    const qor_run imported = qor_here({"import", "fifo", "-o", "new.rad"});
    EXPECT_EQ(imported.status, 1) << imported.err;
    EXPECT_FALSE(fs::exists(dir / "new.rad"));
}

// Help and the version that cannot be written are trouble, told.
TEST_F(command_files_test, HelpThatCannotBeWrittenIsTrouble) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, {"--version"}, {"report", "--help"}}) {
        const qor_run got = run_qor(args, dir.path(), "", "/dev/full");
        EXPECT_EQ(got.status, 2) << args[0];
        EXPECT_EQ(got.err, "qor: cannot write standard output: No space left on device\n")
            << args[0];
    }
}

// A dry run: the radio read, its image, trace and log all to /dev/null.
TEST_F(command_files_test, ReadToDevNullIsADryRun) {
    const fleet_template fleet;
    radio_on_pty radio;
    radio.load(fleet.image);
    setenv("QOR_LOCK_DIR", dir.path().c_str(), 1);
    const qor_run got = qor_here({"read", "-p", radio.path(), "-o", "/dev/null", "--trace",
                                  "/dev/null", "--log", "/dev/null", "--yes", "-q"});
    unsetenv("QOR_LOCK_DIR");
    EXPECT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(got.out, "");
    EXPECT_EQ(got.err, "");
}

}  // namespace
