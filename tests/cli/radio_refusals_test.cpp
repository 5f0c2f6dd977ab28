// The radio commands' refusals that come before any port is opened: the
// real program, its standard input not a terminal, against a radio on a
// pseudo-terminal that must hear nothing of them. Each refusal ends with
// status 2 and its message, and leaves no log line and no file behind.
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

class radio_refusals : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directory(dir / "locks");
        setenv("QOR_LOCK_DIR", (dir / "locks").c_str(), 1);
        dir.write("fleet.rad", std::vector<unsigned char>(fleet.image, fleet.image + e2_size));
        radio.load(fleet.image);
    }
    void TearDown() override { unsetenv("QOR_LOCK_DIR"); }

    scratch_dir dir;
    fleet_template fleet;
    radio_on_pty radio;
};

struct refusal {
    const char* name;
    std::vector<std::string> args;
    std::string message;  // a part of what standard error says
};

TEST_F(radio_refusals, ComeBeforeAnyPortIsOpened) {
    dir.write("bad_units.csv", std::string("unit,ltr_id\n101,12\n102,250\n"));
    dir.write("units.csv", std::string("unit,ltr_id,ch3_ltr_id\nA1,101,\nA2,102,33\n"
                                       "A3,103,\nA4,104,\nA5,105,\n"));
    const std::string fleet_rad = dir / "fleet.rad", port = radio.path();
    const std::vector<refusal> cases{
        {"a pace below the radio's",
         {"program", fleet_rad, "--port", port, "--pace", "10", "--yes"},
         "--pace 10: below the 30 ms the radio needs"},
        {"no terminal to ask and no --yes",
         {"program", fleet_rad, "--port", port},
         "give --yes"},
        {"an LTR ID out of range in the units file",
         {"program", fleet_rad, "--port", port, "--units", dir / "bad_units.csv", "--log",
          dir / "refused.log", "--pace", "1", "--force", "--yes"},
         "bad_units.csv:3:2: ltr_id \"250\": outside 0 to 249"},
        {"a bare name that is no port",
         {"program", fleet_rad, "--port", "ttyUSB0", "--yes"},
         "--port ttyUSB0: not a port"},
        {"the log on standard output",
         {"verify", fleet_rad, "--port", port, "--log", "-", "--yes"},
         "--log: names the file the log is appended to"},
        {"the image and the trace both on standard output",
         {"read", "--port", port, "-o", "-", "--trace", "-", "--yes"},
         "the image and the trace cannot both go to standard output"},
        {"a unit --only names that the units file lacks",
         {"program", fleet_rad, "--port", port, "--units", dir / "units.csv", "--only", "A6",
          "--pace", "1", "--force", "--yes"},
         "--only: unit \"A6\" is not in " + dir / "units.csv"},
    };
    for (const refusal& c : cases) {
        SCOPED_TRACE(c.name);
        const qor_run r = run_qor(c.args, dir.path());
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir / "-")) << "a file named - was made";
    }
    EXPECT_EQ(radio.received_when_quiet(), "") << "a refused command sent something to the radio";
    EXPECT_TRUE(!fs::exists(dir / "refused.log") || fs::file_size(dir / "refused.log") == 0)
        << "a refused command wrote to the log";
    EXPECT_TRUE(fs::is_empty(dir / "locks")) << "a refused command left a lock file";
}

}  // namespace
