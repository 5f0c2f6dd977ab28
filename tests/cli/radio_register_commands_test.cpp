// What the radio commands record in the shop register, run as a technician
// runs them against radios on pseudo-terminals, each with a register file
// of its own: a program run of a fleet (its job, its units and every
// radio's phases), a read and a verify, --no-register and --dry-run that
// record nothing, a refused register that stops before any port opens, a
// register that fills up mid-job, --resume and --skip-same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli/radio_fixture.h"
#include "cli/run_qor.h"
#include "fleet/radio_log.h"
#include "fleet/radio_units.h"
#include "link/radio_on_pty.h"
#include "register/register_fixture.h"
#include "support/environment_guard.h"
#include "support/file_size_limit.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

const char* const units_csv =
    "unit,serial,ltr_id,ch3_ltr_id\n"
    "A1,SN-001,101,\n"
    "A2,,102,33\n"
    "A3,SN-003,103,\n";

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::vector<nlohmann::json> json_lines(const std::string& text) {
    std::vector<nlohmann::json> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty()) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

std::string sha(const std::vector<unsigned char>& bytes) {
    return sha256_hex(bytes.data(), bytes.size());
}

class radio_register : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directory(dir / "locks");
        setenv("QOR_LOCK_DIR", (dir / "locks").c_str(), 1);
        dir.write("fleet.rad", template_bytes());
        dir.write("units.csv", std::string(units_csv));
        units = parse_units("units.csv", units_csv);
        ASSERT_TRUE(units.errors.empty());
        r1.load(fleet.image);
        r2.load(fleet.image);
    }
    void TearDown() override { unsetenv("QOR_LOCK_DIR"); }

    // The command run with this test's register (--register before the
    // command, as a shop's alias would put it), at the radio's fastest pace
    // when it programs.
    qor_run run(const std::vector<std::string>& args) {
        std::vector<std::string> line{"--register", reg()};
        line.insert(line.end(), args.begin(), args.end());
        if (args.front() == "program") line = line + std::vector<std::string>{"--pace", "1", "--force"};
        return run_qor(line, dir.path());
    }
    std::string reg() const {
        if (place_.empty()) place_ = register_fixture::register_at(dir, "shop.sqlite");
        return place_;
    }

    std::vector<unsigned char> template_bytes() const {
        return std::vector<unsigned char>(fleet.image, fleet.image + e2_size);
    }
    std::vector<unsigned char> unit_bytes(std::size_t k) const {
        std::vector<unsigned char> image(e2_size);
        unit_image(fleet.image, units.units[k], image.data());
        return image;
    }

    // The register's operations, oldest first.
    std::vector<nlohmann::json> history() {
        const qor_run h = run_qor({"--register", reg(), "history", "--json"}, dir.path());
        EXPECT_EQ(h.status, 0) << h.err;
        std::vector<nlohmann::json> lines = json_lines(h.out);
        std::reverse(lines.begin(), lines.end());
        return lines;
    }
    // The register's rows of one table.
    std::vector<nlohmann::json> rows(const std::string& table) {
        const qor_run e = run_qor({"--register", reg(), "register", "export"}, dir.path());
        EXPECT_EQ(e.status, 0) << e.err;
        std::vector<nlohmann::json> found;
        for (const nlohmann::json& j : json_lines(e.out))
            if (j["table"] == table) found.push_back(j);
        return found;
    }

    scratch_dir dir;
    fleet_template fleet;
    units_table units;
    radio_on_pty r1, r2;

  private:
    mutable std::string place_;
};

// A fleet programmed with backups: one job with its command line and
// template, each unit kept under the fleet with its IDs and serial, and
// every radio's backup, write and verify, with the images before and after.
TEST_F(radio_register, AProgramRunIsOneJobWithEveryRadiosPhases) {
    const qor_run done = run({"program", "fleet.rad", "-p", r1.path(), "-p", r2.path(), "--units",
                              "units.csv", "--only", "A1,A2", "--fleet", "City", "--backup", "old",
                              "--yes", "--log", "fleet.log"});
    ASSERT_EQ(done.status, 0) << done.err;

    const std::vector<nlohmann::json> jobs = rows("jobs");
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0]["command"], "program");
    EXPECT_TRUE(contains(jobs[0]["command_line"], "qor --register " + reg() + " program fleet.rad"))
        << jobs[0];
    EXPECT_EQ(jobs[0]["template_sha256"], sha(template_bytes()));
    EXPECT_FALSE(jobs[0]["ended_ms"].is_null()) << "the job is ended";
    EXPECT_FALSE(jobs[0]["operator"].get<std::string>().empty());

    std::map<std::string, nlohmann::json> unit_rows;
    for (const nlohmann::json& u : rows("units")) unit_rows[u["name"]] = u;
    ASSERT_EQ(unit_rows.size(), 2u);
    EXPECT_EQ(unit_rows["A1"]["fleet"], "City");
    EXPECT_EQ(unit_rows["A1"]["ltr_ids"], "101 (channels 2, 3, 5)");
    EXPECT_EQ(unit_rows["A1"]["serial"], "SN-001");
    EXPECT_EQ(unit_rows["A2"]["ltr_ids"], "102 (channels 2, 5), 33 (channel 3)");
    EXPECT_TRUE(unit_rows["A2"]["serial"].is_null() || unit_rows["A2"]["serial"] == "")
        << unit_rows["A2"];

    const std::vector<nlohmann::json> ops = history();
    ASSERT_EQ(ops.size(), 6u);
    std::map<std::string, std::vector<std::string>> phases;
    for (const nlohmann::json& op : ops) {
        const std::string unit = op["unit"];
        const std::size_t k = unit == "A1" ? 0 : 1;
        phases[unit].push_back(op["phase"].get<std::string>() + " " +
                               op["result"].get<std::string>());
        EXPECT_EQ(op["job"], jobs[0]["id"]);
        EXPECT_EQ(op["fleet"], "City");
        EXPECT_EQ(op["port"], k == 0 ? r1.path() : r2.path());
        if (op["phase"] == "backup") {
            EXPECT_EQ(op["image_sha256"], sha(template_bytes())) << "what the radio held";
        } else {
            EXPECT_EQ(op["image_sha256"], sha(unit_bytes(k))) << op;
        }
        if (op["phase"] == "write") {
            EXPECT_EQ(op["before_sha256"], sha(template_bytes()));
        }
        EXPECT_TRUE(op["address"].is_null());
    }
    const std::vector<std::string> each{"backup read", "write written", "verify verified"};
    EXPECT_EQ(phases["A1"], each);
    EXPECT_EQ(phases["A2"], each);
    EXPECT_EQ(json_lines(dir.read_text("fleet.log")).size(), 2u) << "the log as before";
}

// A read records the image it read; a verify that finds another image
// records the mismatch and its first address; without units, no unit.
TEST_F(radio_register, AReadAndAVerifyAreRecorded) {
    r1.load(unit_bytes(2).data());
    const qor_run read = run({"read", "-p", r1.path(), "-o", "got.rad", "--yes"});
    ASSERT_EQ(read.status, 0) << read.err;
    const qor_run verify = run({"verify", "fleet.rad", "-p", r1.path(), "--yes"});
    ASSERT_EQ(verify.status, 1) << verify.err;

    const std::vector<nlohmann::json> ops = history();
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0]["command"], "read");
    EXPECT_EQ(ops[0]["phase"], "read");
    EXPECT_EQ(ops[0]["result"], "read");
    EXPECT_EQ(ops[0]["image_sha256"], sha(unit_bytes(2)));
    EXPECT_TRUE(ops[0]["unit"].is_null());
    EXPECT_EQ(ops[1]["command"], "verify");
    EXPECT_EQ(ops[1]["phase"], "verify");
    EXPECT_EQ(ops[1]["result"], "verify mismatch");
    EXPECT_EQ(ops[1]["image_sha256"], sha(unit_bytes(2))) << "what the radio holds";
    EXPECT_FALSE(ops[1]["address"].is_null());
    const std::vector<nlohmann::json> jobs = rows("jobs");
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_TRUE(jobs[0]["template_sha256"].is_null()) << "a read has no template";
    EXPECT_EQ(jobs[1]["template_sha256"], sha(template_bytes()));

    // A port that cannot be opened is its first phase's failure.
    const qor_run gone = run({"verify", "fleet.rad", "-p", dir / "no-such-port", "--yes"});
    EXPECT_EQ(gone.status, 1) << gone.err;
    const std::vector<nlohmann::json> after = history();
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[2]["phase"], "verify");
    EXPECT_EQ(after[2]["result"], "port not available");
    EXPECT_TRUE(after[2]["image_sha256"].is_null());
}

// --no-register and --dry-run record nothing and make no register.
TEST_F(radio_register, NoRegisterAndADryRunRecordNothing) {
    {
        // The register named by the environment; the process's own is put
        // back after, so no later test records into another place.
        const environment_guard named({{"QOR_REGISTER", reg().c_str()}});
        const qor_run off = run_qor({"program", "fleet.rad", "-p", r1.path(), "--yes",
                                     "--no-register", "--pace", "1", "--force"},
                                    dir.path());
        EXPECT_EQ(off.status, 0) << off.err;
        const qor_run dry =
            run_qor({"verify", "fleet.rad", "-p", r1.path(), "--dry-run"}, dir.path());
        EXPECT_EQ(dry.status, 0) << dry.err;
    }
    EXPECT_FALSE(fs::exists(reg()));

    // A dry run leaves a register that is there as it was.
    ASSERT_EQ(run({"verify", "fleet.rad", "-p", r1.path(), "--yes"}).status, 0);
    const std::string before = dir.read_text("shop.sqlite");
    const qor_run dry_again = run({"program", "fleet.rad", "-p", r1.path(), "--dry-run"});
    EXPECT_EQ(dry_again.status, 0) << dry_again.err;
    EXPECT_EQ(dir.read_text("shop.sqlite"), before);
    EXPECT_EQ(history().size(), 1u);
}

// A register that cannot be recorded into stops every radio command before
// any port opens: status 2, the file named with the way out, the file as
// it was and the radio sent nothing.
TEST_F(radio_register, ARefusedRegisterStopsBeforeAnyPortOpens) {
    dir.write("shop.sqlite", std::string("this is no database\n"));
    const std::vector<std::vector<std::string>> commands{
        {"program", "fleet.rad", "-p", r1.path(), "--yes"},
        {"verify", "fleet.rad", "-p", r1.path(), "--yes", "--log", "fleet.log"},
        {"read", "-p", r1.path(), "-o", "got.rad", "--yes"},
        {"verify", "fleet.rad", "-p", r1.path(), "--dry-run"},
    };
    for (const std::vector<std::string>& c : commands) {
        const qor_run refused = run(c);
        EXPECT_EQ(refused.status, 2) << c[0] << refused.err;
        EXPECT_TRUE(contains(refused.err, "qor: " + reg() + ": ")) << refused.err;
        EXPECT_TRUE(contains(refused.err, "--no-register")) << refused.err;
    }
    EXPECT_EQ(dir.read_text("shop.sqlite"), "this is no database\n");
    EXPECT_EQ(r1.received_when_quiet(), "") << "no port was opened";
    EXPECT_FALSE(fs::exists(dir / "fleet.log"));
    EXPECT_FALSE(fs::exists(dir / "got.rad"));
}

// A register whose disk fills up mid-job (here: a file size limit that
// leaves room for the job's row but not for all its operations): every
// radio is still programmed and logged, the end counts the operations the
// register missed, the status is 2, and what was recorded is whole rows.
TEST_F(radio_register, ARegisterThatFillsUpMidJobMissesOperationsButNoRadio) {
    // A register with its schema and the template stored, closed, so the
    // run writes only its write-ahead log; the limit is above its shared
    // memory file (32 KiB) and the log's first frames.
    ASSERT_EQ(run({"verify", "fleet.rad", "-p", r1.path(), "--yes"}).status, 0);
    const std::size_t recorded_before = history().size();
    qor_run full;
    {
        file_size_limit limit(40 * 1024);
        ASSERT_TRUE(limit.holds());
        full = run({"program", "fleet.rad", "-p", r1.path(), "-p", r2.path(), "--units",
                    "units.csv", "--backup", "old", "--yes", "--log", "fleet.log"});
    }
    EXPECT_EQ(full.status, 2) << full.err;
    EXPECT_EQ(r1.memory(), unit_bytes(0)) << full.err;
    EXPECT_EQ(r2.memory(), unit_bytes(1)) << full.err;
    const std::vector<nlohmann::json> logged = json_lines(dir.read_text("fleet.log"));
    ASSERT_EQ(logged.size(), 2u);
    for (const nlohmann::json& line : logged) EXPECT_EQ(line["result"], "verified");

    const std::string said = "qor: " + reg() + ": the register missed ";
    const std::size_t at = full.err.find(said);
    ASSERT_NE(at, std::string::npos) << full.err;
    const int missed = std::atoi(full.err.c_str() + at + said.size());
    EXPECT_GT(missed, 0) << full.err;
    EXPECT_TRUE(contains(full.err, "the log has every radio's line")) << full.err;
    // Two radios, three phases each: what is not in the register is what
    // it said it missed.
    const qor_run check = run_qor({"--register", reg(), "register", "check"}, dir.path());
    EXPECT_EQ(check.status, 0) << check.err << check.out;
    EXPECT_EQ(static_cast<int>(history().size() - recorded_before) + missed, 6) << full.err;
}

// --resume skips, and lists, the units the register shows verified with
// their own image; a unit whose IDs changed since, or that was never
// verified, is programmed.
TEST_F(radio_register, ResumeSkipsTheUnitsVerifiedWithTheirOwnImage) {
    const qor_run first = run({"program", "fleet.rad", "-p", r1.path(), "-p", r2.path(),
                               "--units", "units.csv", "--yes"});
    ASSERT_EQ(first.status, 1) << "A3 is left: " << first.err;

    const qor_run resumed = run({"program", "fleet.rad", "-p", r1.path(), "--units", "units.csv",
                                 "--resume", "--yes", "--log", "resume.log"});
    EXPECT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_TRUE(contains(resumed.err,
                         "qor: program: --resume: verified already with this image, skipped: "
                         "A1, A2\n"))
        << resumed.err;
    EXPECT_EQ(r1.memory(), unit_bytes(2));
    const std::vector<nlohmann::json> logged = json_lines(dir.read_text("resume.log"));
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0]["unit"], "A3");

    // Every unit done: nothing opens.
    const qor_run nothing = run({"program", "fleet.rad", "-p", r1.path(), "--units", "units.csv",
                                 "--resume", "--yes"});
    EXPECT_EQ(nothing.status, 0) << nothing.err;
    EXPECT_TRUE(contains(nothing.err, "every unit is verified already")) << nothing.err;

    // A2 gets another ID: its image is not the one verified, so it goes.
    dir.write("units.csv", std::string("unit,ltr_id,ch3_ltr_id\nA1,101,\nA2,102,34\nA3,103,\n"));
    const qor_run changed = run({"program", "fleet.rad", "-p", r2.path(), "--units", "units.csv",
                                 "--resume", "--yes"});
    EXPECT_EQ(changed.status, 0) << changed.err;
    EXPECT_TRUE(contains(changed.err, "skipped: A1, A3\n")) << changed.err;
    EXPECT_TRUE(contains(changed.err, "qor: program: 1 unit verified")) << changed.err;

    // The same units under another fleet are not these.
    const qor_run other = run({"program", "fleet.rad", "-p", r1.path(), "--units", "units.csv",
                               "--fleet", "Other", "--resume", "--yes", "--only", "A1"});
    EXPECT_EQ(other.status, 0) << other.err;
    EXPECT_FALSE(contains(other.err, "skipped")) << other.err;

    const qor_run off = run_qor({"--no-register", "program", "fleet.rad", "-p", r1.path(),
                                 "--units", "units.csv", "--resume", "--yes"},
                                dir.path());
    EXPECT_EQ(off.status, 2);
    EXPECT_TRUE(contains(off.err, "--resume")) << off.err;
}

// --skip-same reads each radio first: one that holds the image's bytes is
// not written ("already held" in the log, the --json line and the
// register), the other is written and verified.
TEST_F(radio_register, SkipSameDoesNotWriteARadioThatHoldsTheImage) {
    r2.load(unit_bytes(0).data());
    const qor_run done = run({"program", "fleet.rad", "-p", r1.path(), "-p", r2.path(),
                              "--skip-same", "--yes", "--log", "fleet.log"});
    ASSERT_EQ(done.status, 0) << done.err;
    EXPECT_TRUE(contains(done.err, "qor: program: 1 already held, 1 verified")) << done.err;
    EXPECT_EQ(r2.memory(), template_bytes());
    std::map<std::string, nlohmann::json> logged;
    for (const nlohmann::json& line : json_lines(dir.read_text("fleet.log")))
        logged[line["port"]] = line;
    EXPECT_EQ(logged[r1.path()]["result"], "already held");
    EXPECT_EQ(logged[r1.path()]["bytes_sent"], 0) << "not written";
    EXPECT_EQ(logged[r2.path()]["result"], "verified");
    EXPECT_GT(logged[r2.path()]["bytes_sent"], 0);

    std::map<std::string, std::vector<std::string>> phases;
    for (const nlohmann::json& op : history())
        phases[op["port"]].push_back(op["phase"].get<std::string>() + " " +
                                     op["result"].get<std::string>());
    EXPECT_EQ(phases[r1.path()], std::vector<std::string>{"read already held"});
    EXPECT_EQ(phases[r2.path()],
              (std::vector<std::string>{"read read", "write written", "verify verified"}));
}

}  // namespace
