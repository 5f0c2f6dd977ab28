// The radio commands that read a radio before they write it, through the
// real program against radios on pseudo-terminals: a radio whose own image
// is not one this radio's data file can be is not written, unless forced.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/radio_fixture.h"
#include "cli/run_qor.h"
#include "link/radio_on_pty.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The template with other reference dividers: a radio of another band.
std::vector<unsigned char> other_reference(const unsigned char* image) {
    std::vector<unsigned char> other(image, image + e2_size);
    other[12] = 0x09;
    other[14] = 0x0B;
    return other;
}

const char* const other_radio =
    "backup: the radio's reference bytes are 09 01 0B 01, this radio's are 08 01 0A 01: not a "
    "radio this file is for; the radio was not written";

class guard_commands : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directory(dir / "locks");
        setenv("QOR_LOCK_DIR", (dir / "locks").c_str(), 1);
        dir.write("fleet.rad", std::vector<unsigned char>(fleet.image, fleet.image + e2_size));
    }
    void TearDown() override { unsetenv("QOR_LOCK_DIR"); }

    qor_run run(const std::vector<std::string>& args) { return run_qor(args, dir.path()); }

    scratch_dir dir;
    fleet_template fleet;
    radio_on_pty r1;
};

// With --backup, a radio of another reference is backed up and not
// written (status 1, the log naming why); --force writes it with a
// warning. A radio of this kind is written as before, --force or not.
TEST_F(guard_commands, ProgramWithABackupWritesNoRadioOfAnotherKind) {
    const std::vector<unsigned char> other = other_reference(fleet.image);
    r1.load(other.data());
    const qor_run refused = run({"--no-register", "program", "fleet.rad", "-p", r1.path(),
                                 "--backup", "old", "--log", "guard.log", "--yes"});
    EXPECT_EQ(refused.status, 1) << refused.err;
    EXPECT_TRUE(contains(refused.err, "qor: " + r1.path() + ": " + other_radio)) << refused.err;
    EXPECT_EQ(r1.memory(), other);
    std::vector<std::string> backups;
    for (const auto& e : fs::directory_iterator(dir / "old")) backups.push_back(e.path());
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(dir.read("old/" + fs::path(backups[0]).filename().string()), other);
    const std::string log = dir.read_text("guard.log");
    EXPECT_TRUE(contains(log, "\"result\":\"image refused\",\"phase\":\"backup\"")) << log;

    const qor_run forced = run({"--no-register", "program", "fleet.rad", "-p", r1.path(),
                                "--backup", "old", "--yes", "--pace", "1", "--force"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_TRUE(
        contains(forced.err, "qor: " + r1.path() +
                                 ": warning: the radio's reference bytes are 09 01 0B 01, this "
                                 "radio's are 08 01 0A 01: not a radio this file is for; written "
                                 "anyway (--force)"))
        << forced.err;
    EXPECT_EQ(r1.memory(), std::vector<unsigned char>(fleet.image, fleet.image + e2_size));

    const qor_run again = run({"--no-register", "program", "fleet.rad", "-p", r1.path(), "--backup",
                               "old", "--yes", "--pace", "1", "--force"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_FALSE(contains(again.err, "not a radio this file is for")) << again.err;
}

}  // namespace
