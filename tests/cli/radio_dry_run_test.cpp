// The plan a dry run prints: the time each radio takes, worked out from
// the line's own figures, and the table of ports.
#include "cli/radio_dry_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "cli/radio_fixture.h"
#include "fleet/radio_units.h"
#include "link/link_core.h"
#include "support/scratch_dir.h"

namespace {

// A write of 272 bytes sends 274 records of 7 characters; each character
// takes 10 bits at 1200 baud (8 1/3 ms) and the pace after it, and the end
// commands wait 50 and 800 ms before them. A read sends the wake CR, waits
// a second, sends the 7-character command, takes the radio's 2048 records
// and ends after 20 ticks (of 1/18.2 s) of silence.
constexpr double char_ms = 10 * 1000.0 / 1200;
constexpr double write_272_at_30 = 274 * 7 * (char_ms + 30) + 50 + 800;  // 74373.3
constexpr double write_272_at_1 = 274 * 7 * (char_ms + 1) + 50 + 800;    // 18751.3
constexpr double write_2048_at_30 = 2050 * 7 * (char_ms + 30) + 50 + 800;
constexpr double whole_read = 1000 + 8 * char_ms + 2048 * 7 * char_ms + 20 * 1000 / 18.2;

TEST(RadioDryRun, EachRadioTakesTheTimeOfItsPhasesAtThePace) {
    struct time_case {
        const char* what;
        bool backup, write, verify, read;
        int pace_ms;
        int length;
        double ms;
    };
    const time_case cases[] = {
        {"program", false, true, true, false, 30, 272, write_272_at_30 + whole_read},
        {"program with a backup", true, true, true, false, 30, 272,
         write_272_at_30 + 2 * whole_read},
        {"program --no-verify", false, true, false, false, 30, 272, write_272_at_30},
        {"program at 1 ms", false, true, false, false, 1, 272, write_272_at_1},
        {"a whole image", false, true, false, false, 30, 2048, write_2048_at_30},
        {"verify", false, false, true, false, 30, 272, whole_read},
        {"read", false, false, false, true, 30, 0, whole_read},
    };
    fleet_template tmpl;
    for (const time_case& c : cases) {
        fleet_settings s;
        s.backup_dir = c.backup ? "old" : "";
        s.write = c.write;
        s.verify = c.verify;
        s.read = c.read;
        s.pace_ms = c.pace_ms;
        const fleet_job job{0, "", c.read ? nullptr : tmpl.image, c.length};
        EXPECT_NEAR(job_time_ms(job, s), c.ms, 1.0) << c.what;
        // The write's share is the link core's own figure.
        if (c.write && !c.backup && !c.verify) {
            EXPECT_NEAR(job_time_ms(job, s),
                        link_write_ms_left(0, c.length + 2, c.pace_ms), 1.0)
                << c.what;
        }
    }
}

// One line per port: its name and device, the unit, the phases, the bytes
// written or compared, the time and the LTR IDs the radio gets.
TEST(RadioDryRun, ThePlanHasALinePerPort) {
    fleet_template tmpl;
    const units_table units = parse_units("u.csv", "unit,ltr_id,ch3_ltr_id\nA1,101,\nA22,102,33\n");
    ASSERT_TRUE(units.errors.empty());
    unsigned char a1[e2_size], a22[e2_size];
    unit_image(tmpl.image, units.units[0], a1);
    unit_image(tmpl.image, units.units[1], a22);
    const std::vector<fleet_port> ports{{"COM1", "/dev/ttyS0"}, {"r2", "/dev/pts/7"}};
    fleet_settings program;
    EXPECT_EQ(dry_run_plan(ports, {{0, "A1", a1, 272}, {1, "A22", a22, 272}}, program),
              "PORT  DEVICE      UNIT  PHASES        BYTES  TIME  LTR IDS\n"
              "COM1  /dev/ttyS0  A1    write,verify  272    3:16  101 (channels 2, 3, 5)\n"
              "r2    /dev/pts/7  A22   write,verify  272    3:16  102 (channels 2, 5), 33 "
              "(channel 3)\n");

    fleet_settings read;
    read.read = true;
    EXPECT_EQ(dry_run_plan({ports[1]}, {{0, "", nullptr, 0}}, read),
              "PORT  DEVICE      UNIT  PHASES  BYTES  TIME  LTR IDS\n"
              "r2    /dev/pts/7  -     read    2048   2:02  -\n");
}

// A dry run's log is checked as the run would open it, and left as it was:
// an old log keeps its bytes, a new one is not made.
TEST(RadioDryRun, TheLogIsCheckedAndLeftAlone) {
    scratch_dir dir;
    dir.write("old.log", std::string("{\"result\":\"verified\"}\n"));
    std::filesystem::create_directory(dir / "a directory");
    struct log_case {
        std::string path;
        int status;
        std::string said;
    };
    const log_case cases[] = {
        {dir / "old.log", 0, ""},
        {dir / "new.log", 0, ""},
        {dir / "a directory", 2,
         "qor: " + dir / "a directory" + ": cannot open the log: Is a directory\n"},
        {dir / "missing/new.log", 2,
         "qor: " + dir / "missing/new.log" + ": cannot open the log: No such file or directory\n"},
    };
    for (const log_case& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(check_log_appendable(c.path), c.status) << c.path;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said) << c.path;
    }
    EXPECT_EQ(dir.read_text("old.log"), "{\"result\":\"verified\"}\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "new.log"));
}

}  // namespace
