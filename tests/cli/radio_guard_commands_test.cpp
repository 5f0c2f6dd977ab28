// The radio commands that read a radio before they write it, through the
// real program against radios on pseudo-terminals: a radio whose own image
// is not one this radio's data file can be is not written, unless forced;
// and restore, on registers the test records into through the register's
// own calls.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cli/radio_fixture.h"
#include "cli/run_qor.h"
#include "encoding/eeprom_image.h"
#include "fleet/radio_units.h"
#include "link/radio_on_pty.h"
#include "register/register_fixture.h"
#include "register/register_time.h"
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

// With units and --backup, a radio that holds another unit's IDs is named
// and not written, since the fleet would have two radios on one ID;
// --force writes it with a warning.
TEST_F(guard_commands, ProgramWithUnitsWritesNoRadioThatHoldsAnotherUnitsIDs) {
    const std::string csv = "unit,ltr_id\nCAB-4,104\nCAB-7,107\n";
    dir.write("units.csv", csv);
    const units_table units = parse_units("units.csv", csv);
    ASSERT_TRUE(units.errors.empty());
    std::vector<unsigned char> cab4(e2_size), cab7(e2_size);
    unit_image(fleet.image, units.units[0], cab4.data());
    unit_image(fleet.image, units.units[1], cab7.data());
    r1.load(cab4.data());
    const std::vector<std::string> args{"--no-register", "program",  "fleet.rad", "-p",
                                        r1.path(),       "--units",  "units.csv", "--only",
                                        "CAB-7",         "--backup", "old",       "--yes"};
    const qor_run refused = run(args);
    EXPECT_EQ(refused.status, 1) << refused.err;
    EXPECT_TRUE(contains(refused.err, "backup: the radio on " + r1.path() +
                                          " holds CAB-4's IDs; the units file gives it CAB-7; "
                                          "the radio was not written"))
        << refused.err;
    EXPECT_EQ(r1.memory(), cab4);

    std::vector<std::string> forced_args = args;
    forced_args.insert(forced_args.end(), {"--pace", "1", "--force"});
    const qor_run forced = run(forced_args);
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_TRUE(contains(forced.err,
                         "holds CAB-4's IDs; the units file gives it CAB-7; written "
                         "anyway (--force)"))
        << forced.err;
    EXPECT_EQ(r1.memory(), cab7);
}

// The units the guard knows include the register's units of the same
// fleet: a radio that holds the IDs of a unit this units file leaves out,
// but which the register knows in the fleet, is named and not written
// without --force. Without the register it is written, nothing known of
// that unit.
TEST_F(guard_commands, ProgramWithUnitsWritesNoRadioThatHoldsARegisteredUnitsIDs) {
    const units_table both = parse_units("both.csv", "unit,ltr_id\nCAB-4,104\nCAB-7,107\n");
    ASSERT_TRUE(both.errors.empty());
    std::vector<unsigned char> cab4(e2_size), cab7(e2_size);
    unit_image(fleet.image, both.units[0], cab4.data());
    unit_image(fleet.image, both.units[1], cab7.data());
    const std::string reg_file = dir / "register.sqlite";
    {
        std::unique_ptr<shop_register> reg;
        std::string why;
        ASSERT_EQ(shop_register::open(reg_file, register_access::record, reg, why),
                  register_status::ok)
            << why;
        register_job_start start;
        start.command = "program";
        start.command_line = "qor program fleet.rad";
        start.template_image = fleet.image;
        std::int64_t j = 0;
        ASSERT_EQ(reg->begin_job(start, j, why), register_status::ok) << why;
        register_operation op;
        op.job = j;
        op.port = op.device = "/dev/ttyUSB2";
        op.unit = {"City", "CAB-4", image_ltr_ids(cab4.data()), ""};
        op.phase = "verify";
        op.after = cab4.data();
        op.result = "verified";
        ASSERT_EQ(reg->record(op, why), register_status::ok) << why;
        ASSERT_EQ(reg->end_job(j, why), register_status::ok) << why;
    }
    dir.write("units.csv", "unit,ltr_id\nCAB-7,107\n");
    r1.load(cab4.data());
    const std::vector<std::string> args{"--register", reg_file,  "program", "fleet.rad",
                                        "-p",         r1.path(), "--units", "units.csv",
                                        "--fleet",    "City",    "--backup", "old",
                                        "--yes"};
    const qor_run refused = run(args);
    EXPECT_EQ(refused.status, 1) << refused.err;
    EXPECT_TRUE(contains(refused.err, "backup: the radio on " + r1.path() +
                                          " holds CAB-4's IDs; the units file gives it CAB-7; "
                                          "the radio was not written"))
        << refused.err;
    EXPECT_EQ(r1.memory(), cab4);

    std::vector<std::string> unrecorded(args.begin() + 2, args.end());
    unrecorded.insert(unrecorded.begin(), "--no-register");
    unrecorded.insert(unrecorded.end(), {"--pace", "1", "--force"});
    // --force only for the pace: without the register nothing is named.
    const qor_run written = run(unrecorded);
    EXPECT_EQ(written.status, 0) << written.err;
    EXPECT_FALSE(contains(written.err, "holds CAB-4's IDs")) << written.err;
    EXPECT_EQ(r1.memory(), cab7);
}

// An image of one conventional channel on mhz both ways: small, so a
// restore at the radio's own pace is quick.
std::vector<unsigned char> one_channel(float mhz) {
    personality p;
    p.mode_array[1] = 'C';
    p.chan[1].convent = conv_type{};
    p.chan[1].convent.rx_freq = p.chan[1].convent.tx_freq = mhz;
    std::vector<unsigned char> image(e2_size);
    if (image_build(p, image.data()) != image_build_result::built) ADD_FAILURE() << mhz;
    return image;
}

std::int64_t local_ms(const std::string& text) {
    std::int64_t ms = 0;
    std::string why;
    EXPECT_TRUE(register_parse_time(text, ms, why)) << why;
    return ms;
}

std::string sha(const std::vector<unsigned char>& image) {
    return register_sha256(image.data(), image.size());
}

// Unit CAB-7 of City held A (read on May 1st), then B (written and
// verified on May 3rd), then C (May 5th); CAB-4 of City only ever held A.
class restore_command : public register_fixture::register_test {
  protected:
    void SetUp() override {
        fs::create_directory(dir / "locks");
        setenv("QOR_LOCK_DIR", (dir / "locks").c_str(), 1);
        auto reg = open_to_record();
        ASSERT_TRUE(reg);
        const std::int64_t j = job(*reg, "program");
        using register_fixture::operation;
        record(*reg,
               operation(j, local_ms("2024-05-01T10:00"), "CAB-7", "City", a, "read", "read"));
        record(*reg,
               operation(j, local_ms("2024-05-03T10:00"), "CAB-7", "City", b, "write", "verified"));
        record(*reg, operation(j, local_ms("2024-05-03T10:01"), "CAB-7", "City", b, "verify",
                               "verified"));
        record(*reg,
               operation(j, local_ms("2024-05-05T10:00"), "CAB-7", "City", c, "backup", "read"));
        record(*reg,
               operation(j, local_ms("2024-05-05T10:00"), "CAB-4", "City", a, "read", "read"));
        r1.load(c.data());
    }
    void TearDown() override { unsetenv("QOR_LOCK_DIR"); }

    // restore with args, at the radio's own pace unless fast.
    qor_run restore(const std::vector<std::string>& args, bool fast = true) {
        std::vector<std::string> all{"--register", file(), "restore"};
        all.insert(all.end(), args.begin(), args.end());
        if (fast) all.insert(all.end(), {"--pace", "1", "--force"});
        return run_qor(all, dir.path());
    }
    // CAB-7's operations, newest first.
    std::vector<history_entry> history_of_unit(const std::string& unit = "CAB-7") {
        std::unique_ptr<shop_register> reg;
        std::string why;
        EXPECT_EQ(shop_register::open(file(), register_access::read, reg, why), register_status::ok)
            << why;
        history_filter filter;
        filter.units = {unit};
        std::vector<history_entry> entries;
        if (reg) {
            EXPECT_EQ(reg->history(filter, entries, why), register_status::ok) << why;
        }
        return entries;
    }

    const std::vector<unsigned char> a = one_channel(450.0f), b = one_channel(451.0f),
                                     c = one_channel(452.0f);
    radio_on_pty r1;
};

// By default the unit gets the image it held before its latest; the radio
// is read first, written and read back, and the register keeps the job
// and its three operations, so the next restore goes back again. A dry
// run sends and records nothing.
TEST_F(restore_command, ByDefaultTheImageBeforeTheLatest) {
    const qor_run dry = restore({"CAB-7", "-p", r1.path(), "--dry-run"});
    ASSERT_EQ(dry.status, 0) << dry.err;
    EXPECT_TRUE(contains(dry.out, "CAB-7")) << dry.out;
    EXPECT_TRUE(contains(dry.out, "backup,write,verify")) << dry.out;
    EXPECT_EQ(r1.received_when_quiet(), "");
    EXPECT_EQ(history_of_unit().size(), 4u);

    const qor_run done = restore({"CAB-7", "-p", r1.path(), "--yes"});
    ASSERT_EQ(done.status, 0) << done.err;
    EXPECT_EQ(r1.memory(), b);
    EXPECT_TRUE(contains(
        done.err, "qor: restore: unit \"CAB-7\" of \"City\" gets image " + sha(b).substr(0, 12)))
        << done.err;
    const std::vector<history_entry> h = history_of_unit();
    ASSERT_EQ(h.size(), 7u);
    const std::vector<std::tuple<std::string, std::string, std::string, std::string>> want = {
        // The read back, as every radio command records it: what it read,
        // with no image before.
        {"verify", "verified", "", sha(b)},
        {"write", "written", sha(c), sha(b)},
        {"backup", "read", sha(c), sha(c)},
    };
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(std::tuple(h[i].phase, h[i].result, h[i].before_sha256, h[i].after_sha256),
                  want[i])
            << i;
        EXPECT_EQ(h[i].command, "restore");
        EXPECT_EQ(h[i].port, r1.path());
        EXPECT_EQ(h[i].fleet, "City");
    }
    EXPECT_EQ(register_fixture::sql_number(
                  file(),
                  "SELECT count(*) FROM jobs WHERE command = 'restore' AND ended_ms > 0"
                  " AND command_line = 'qor --register " +
                      file() + " restore CAB-7 -p " + r1.path() +
                      " --yes --pace 1 --force' AND template_sha256 = '" + sha(b) + "'"),
              1);

    const qor_run back = restore({"CAB-7", "-p", r1.path(), "--yes"});
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(r1.memory(), c);
}

// --at takes a local time (the last image held at or before it) or a
// prefix of one of the unit's images.
TEST_F(restore_command, AtATimeOrByAPrefix) {
    struct at_case {
        std::string at;
        const std::vector<unsigned char>* image;
    };
    const std::vector<at_case> cases = {
        {"2024-05-04", &b},
        {"2024-05-01T10:00", &a},
        {sha(a).substr(0, 6), &a},
        {sha(c).substr(0, 10), &c},
    };
    for (const at_case& k : cases) {
        r1.load(one_channel(453.0f).data());
        const qor_run done = restore({"CAB-7", "-p", r1.path(), "--at", k.at, "--yes"});
        EXPECT_EQ(done.status, 0) << k.at << ": " << done.err;
        EXPECT_EQ(r1.memory(), *k.image) << k.at;
    }
}

// Every refusal comes before any port opens, with status 2 and a message
// naming what is wrong.
TEST_F(restore_command, RefusalsComeBeforeAnyPortOpens) {
    {
        // Two images of CAB-9 whose hashes share their first 6 digits, and
        // CAB-7 in a second fleet.
        auto reg = open_to_record();
        ASSERT_TRUE(reg);
        const std::int64_t j = job(*reg, "read", {});
        using register_fixture::image_of;
        using register_fixture::operation;
        record(*reg, operation(j, 1, "CAB-9", "City", image_of(2695), "read", "read"));
        record(*reg, operation(j, 2, "CAB-9", "City", image_of(3380), "read", "read"));
        record(*reg, operation(j, 3, "CAB-8", "Harbour", a, "read", "read"));
        record(*reg, operation(j, 4, "CAB-8", "City", b, "read", "read"));
        record(*reg, operation(j, 5, "CAB-8", "City", c, "read", "read"));
    }
    ASSERT_EQ(sha(register_fixture::image_of(2695)).substr(0, 6),
              sha(register_fixture::image_of(3380)).substr(0, 6));
    const std::string p = r1.path();
    struct refusal_case {
        std::vector<std::string> args;
        std::string said;
    };
    const std::vector<refusal_case> cases = {
        {{"CAB-1", "-p", p, "--yes"}, "qor: restore: unit \"CAB-1\" is not in " + file()},
        {{"CAB-7", "-p", p, "--fleet", "Harbour", "--yes"},
         "qor: restore: unit \"CAB-7\" of fleet \"Harbour\" is not in " + file()},
        {{"CAB-4", "-p", p, "--yes"},
         "qor: restore: nothing to restore: the register knows one image that unit \"CAB-4\" "
         "held, and nothing before it"},
        {{"CAB-7", "-p", p, "--at", "2024-04-30", "--yes"},
         "qor: restore: nothing to restore: the register knows no image that unit \"CAB-7\" "
         "held at or before 2024-04-30"},
        {{"CAB-7", "-p", p, "--at", sha(register_fixture::image_of(2695)).substr(0, 8), "--yes"},
         "qor: restore: nothing to restore: unit \"CAB-7\" held no image the register knows "
         "that starts with " +
             sha(register_fixture::image_of(2695)).substr(0, 8)},
        {{"CAB-9", "-p", p, "--at", "2e12a9", "--yes"},
         "qor: 2e12a9: ambiguous: 2 images unit \"CAB-9\" held start with it; give more "
         "digits\nqor: 2e12a9: could be " +
             sha(register_fixture::image_of(3380))},
        {{"CAB-8", "-p", p, "--yes"},
         "qor: restore: unit \"CAB-8\" is in the fleets \"City\", \"Harbour\"; name one with "
         "--fleet"},
        {{"CAB-7", "-p", p, "--at", "yesterday", "--yes"},
         "qor: --at: yesterday: neither a local time (YYYY-MM-DD or YYYY-MM-DDTHH:MM[:SS]) nor 6 "
         "or more hex digits of an image's SHA-256"},
        {{"CAB-7", "-p", p, "-p", p + "x", "--yes"},
         "qor: restore: one --port: a unit is one radio"},
    };
    for (const refusal_case& k : cases) {
        const qor_run r = restore(k.args, false);
        EXPECT_EQ(r.status, 2) << k.args[0];
        EXPECT_TRUE(contains(r.err, k.said)) << r.err;
    }
    const qor_run no_register =
        run_qor({"--no-register", "restore", "CAB-7", "-p", p, "--yes"}, dir.path());
    EXPECT_EQ(no_register.status, 2);
    EXPECT_TRUE(contains(no_register.err,
                         "qor: restore: --no-register: this command reads the "
                         "shop register"))
        << no_register.err;
    const qor_run missing = run_qor(
        {"--register", dir / "none.sqlite", "restore", "CAB-7", "-p", p, "--yes"}, dir.path());
    EXPECT_EQ(missing.status, 2);
    EXPECT_TRUE(contains(missing.err, "qor: " + dir / "none.sqlite")) << missing.err;
    EXPECT_FALSE(fs::exists(dir / "none.sqlite"));
    EXPECT_EQ(r1.received_when_quiet(), "");
    EXPECT_EQ(r1.memory(), c);
}

// A radio of another kind is read and not written (status 1), and the
// register shows why; --force writes it with a warning.
TEST_F(restore_command, ARadioOfAnotherKindIsNotWrittenUnlessForced) {
    const std::vector<unsigned char> other = other_reference(c.data());
    r1.load(other.data());
    const qor_run refused = restore({"CAB-7", "-p", r1.path(), "--yes"}, false);
    EXPECT_EQ(refused.status, 1) << refused.err;
    EXPECT_TRUE(contains(refused.err, "qor: " + r1.path() + ": " + other_radio)) << refused.err;
    EXPECT_EQ(r1.memory(), other);
    const std::vector<history_entry> h = history_of_unit();
    ASSERT_FALSE(h.empty());
    EXPECT_EQ(std::tuple(h[0].command, h[0].phase, h[0].result, h[0].before_sha256),
              std::tuple(std::string("restore"), std::string("backup"),
                         std::string("image refused"), sha(other)));

    const qor_run forced = restore({"CAB-7", "-p", r1.path(), "--yes"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_TRUE(contains(forced.err, "; written anyway (--force)")) << forced.err;
    EXPECT_EQ(r1.memory(), b);
}

}  // namespace
