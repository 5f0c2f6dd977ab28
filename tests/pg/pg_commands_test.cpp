// The program against the tests' PostgreSQL server: a URI with a password
// refused and no output or log that ever shows the password the server
// takes, a server that cannot be reached refused before any port opens,
// register check on the server, the server crashing mid-job, and two
// processes recording eight radios each at once.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/radio_fixture.h"
#include "cli/run_qor.h"
#include "fleet/radio_log.h"
#include "fleet/radio_units.h"
#include "link/radio_on_pty.h"
#include "pg/pg_fixture.h"
#include "platform/text_format.h"
#include "register/register_fixture.h"
#include "support/json_lines.h"
#include "support/environment_guard.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using pg_fixture::pg_test;

// Runs qor commands in a scratch directory against radios on ptys and a PostgreSQL database made
// new for each test. The fixture first lets its base make the database and its URI, then writes
// the template and units files and loads the first radio with the template. A test judges a run by
// its exit status and output, by what the radio received or now holds, by the log, and by SQL run
// beside the register. Radio, database and files last for the whole test, so later commands build
// on what earlier ones left there.
bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A units file of n units, U01 ... with LTR IDs 101 ...
std::string units_of(int n) {
    // Row i gives unit, serial and LTR ID, so i = 1 makes "U01,SN-01,101". The rows stand in unit
    // order; the crash test relies on this when it takes units[0] for U01.
    std::string csv = "unit,serial,ltr_id\n";
    for (int i = 1; i <= n; ++i)
        csv += text_format("U%02d,SN-%02d,%d\n", i, i, 100 + i);
    return csv;
}

class pg_commands : public pg_test {
  protected:
    void SetUp() override {
        // The base comes first because it makes database and uri and sets PGPASSFILE, which the
        // tests' commands and SQL need.
        pg_test::SetUp();
        fs::create_directory(dir / "locks");
        // setenv copies the string, so the temporary path may go at the end of the statement. The
        // variable itself outlives the fixture, hence the unsetenv in TearDown.
        setenv("QOR_LOCK_DIR", (dir / "locks").c_str(), 1);
        dir.write("fleet.rad", std::vector<unsigned char>(fleet.image, fleet.image + e2_size));
        dir.write("units.csv", units_of(16));
        r1.load(fleet.image);
    }
    void TearDown() override {
        unsetenv("QOR_LOCK_DIR");
        pg_test::TearDown();
    }
    // Runs in the scratch directory, so bare names such as fleet.rad or run.log in the arguments
    // mean the files there.
    qor_run qor(const std::vector<std::string>& args) { return run_qor(args, dir.path()); }

    scratch_dir dir;
    fleet_template fleet;
    radio_on_pty r1;
};

TEST_F(pg_commands, APasswordInTheUriIsRefusedAndNotShown) {
    const std::string secret = "Zx9-secret-Qq";
    const std::string host = "?host=" + pg_fixture::shared().host;
    const std::string user = pg_fixture::shared().user;
    const std::string uris[] = {
        "postgresql://" + user + ":" + secret + "@/" + database + host,
        "postgres://" + user + ":" + secret + "@/" + database + host,
        "postgresql://" + user + "@/" + database + host + "&password=" + secret,
        "postgresql:///" + database + "?password=" + secret + "&host=" + pg_fixture::shared().host,
        // One libpq cannot read at all, with a password in it.
        "postgresql://" + user + ":" + secret + "@/" + database + host + "&no_such_setting=1",
    };
    for (const std::string& uri_with_password : uris) {
        // Each URI comes in both by QOR_REGISTER and by --register, with a command that only reads
        // and one that would program: 5 URIs x 2 ways x 2 commands, 20 runs, each to end with
        // status 2.
        for (bool through_environment : {false, true}) {
            const environment_guard named(
                {{"QOR_REGISTER", through_environment ? uri_with_password.c_str() : nullptr}});
            for (const std::vector<std::string>& command :
                 {std::vector<std::string>{"history"},
                  std::vector<std::string>{"program", "fleet.rad", "-p", r1.path(), "--yes",
                                           "--log", "fleet.log", "--json"}}) {
                std::vector<std::string> args{"-v"};
                if (!through_environment) args = {"-v", "--register", uri_with_password};
                args.insert(args.end(), command.begin(), command.end());
                const qor_run r = qor(args);
                EXPECT_EQ(r.status, 2) << uri_with_password << r.err;
                EXPECT_FALSE(contains(r.err + r.out, secret)) << r.err;
                EXPECT_TRUE(contains(r.err, "qor: postgres")) << r.err;
                // The advice on where a password belongs is expected only for a URI libpq can
                // read; for the last one the status, the prefix and the hidden secret are enough.
                if (!contains(uri_with_password, "no_such_setting")) {
                    EXPECT_TRUE(contains(r.err, "~/.pgpass")) << r.err;
                    EXPECT_TRUE(contains(r.err, "PGPASSFILE")) << r.err;
                }
            }
        }
    }
    EXPECT_EQ(r1.received_when_quiet(), "") << "no port was opened";
    EXPECT_FALSE(fs::exists(dir / "fleet.log"));
    // The host and database in the URIs are real, so a command that went on could have made its
    // tables. number gives -1 when the query fails, so 0 also proves that the server answered.
    EXPECT_EQ(number("SELECT count(*) FROM pg_tables WHERE tablename = 'jobs'"), 0)
        << "nothing was made on the server";
}

// Every command of the register, run as a technician runs them (verbose,
// with a log, a trace and JSON lines), never shows the password libpq took from the PGPASSFILE.
TEST_F(pg_commands, NoOutputOrLogShowsThePassword) {
    const std::string password = pg_fixture::password_of(pg_fixture::shared());
    // password_of gives an empty string when it finds no colon, and contains finds an empty string
    // in any text. A very short password could also turn up in the output by chance.
    ASSERT_GE(password.size(), 16u);
    std::string everything;
    // Checks the status and gathers both output streams in everything, so the search at the end
    // covers each command run through here.
    auto run = [&](const std::vector<std::string>& args, int status) {
        std::vector<std::string> line{"-v", "--register", uri};
        line.insert(line.end(), args.begin(), args.end());
        const qor_run r = qor(line);
        EXPECT_EQ(r.status, status) << testing::PrintToString(args) << r.err;
        everything += r.out + r.err;
        return r;
    };
    run({"program", "fleet.rad", "-p", r1.path(), "--units", "units.csv", "--only", "U01",
         "--fleet", "City", "--backup", "old", "--yes", "--log", "run.log", "--pace", "1",
         "--force", "--trace", "run.trace", "--json"},
        0);
    run({"read", "-p", r1.path(), "-o", "got.rad", "--yes", "--log", "run.log"}, 0);
    // Status 1 is right here: the first run left U01's own image in the radio, which differs from
    // the bare template in fleet.rad.
    run({"verify", "fleet.rad", "-p", r1.path(), "--yes", "--log", "run.log"}, 1);
    run({"history"}, 0);
    const qor_run h = run({"history", "--json", "U01"}, 0);
    const std::vector<nlohmann::json> ops = json_lines(h.out);
    // front() on an empty vector is undefined, so the test must stop here if the history has no
    // operation.
    ASSERT_FALSE(ops.empty());
    run({"image", ops.front()["image_sha256"].get<std::string>().substr(0, 12), "-o", "img.rad"},
        0);
    run({"restore", "U01", "--fleet", "City", "-p", r1.path(), "--yes", "--force", "--log",
         "run.log"},
        0);
    run({"register", "check"}, 0);
    run({"register", "export"}, 0);
    // A refusal too: a database that is not there.
    const qor_run missing = qor({"--register", pg_fixture::shared().uri("no_such_db"), "history"});
    EXPECT_EQ(missing.status, 2);
    // This run did not go through the lambda, so its message is added by hand.
    everything += missing.err;
    everything += dir.read_text("run.log") + dir.read_text("run.trace");
    EXPECT_FALSE(contains(everything, password));
    EXPECT_TRUE(contains(missing.err, "no_such_db")) << missing.err;
}

TEST_F(pg_commands, AServerThatCannotBeReachedIsRefusedBeforeAnyPortOpens) {
    // The socket directory is a path in the scratch directory that is not created, so the
    // connection fails whatever servers the machine runs.
    const std::string nowhere = "postgresql:///shop?host=" + (dir / "no-server");
    const qor_run r = qor({"--register", nowhere, "program", "fleet.rad", "-p", r1.path(),
                           "--yes", "--log", "fleet.log"});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_TRUE(contains(r.err, "qor: " + nowhere + ": cannot reach the server (the socket in " +
                                    (dir / "no-server") + ", database shop)"))
        << r.err;
    EXPECT_TRUE(contains(r.err, "--no-register")) << r.err;
    EXPECT_EQ(r1.received_when_quiet(), "") << "no port was opened";
    EXPECT_FALSE(fs::exists(dir / "fleet.log"));
}

TEST_F(pg_commands, RegisterCheckLooksAtEveryImageOnTheServer) {
    ASSERT_EQ(qor({"--register", uri, "read", "-p", r1.path(), "-o", "got.rad", "--yes"}).status,
              0);
    const qor_run good = qor({"--register", uri, "register", "check"});
    EXPECT_EQ(good.status, 0) << good.err;
    EXPECT_EQ(good.out, uri + ": ok, 1 images, 0 units, 1 jobs, 1 operations\n");
    // Cuts the last byte off the one stored image and leaves its key alone. The check must then
    // report a single problem, although the shorter bytes no longer match their hash either.
    ASSERT_EQ(sql("UPDATE images SET bytes = substring(bytes from 1 for 2047)"), "");
    const qor_run bad = qor({"--register", uri, "register", "check"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.out, uri + ": bad, 1 problems\n");
    EXPECT_TRUE(contains(bad.err, ": 2047 bytes, not 2048")) << bad.err;
}

// The server crashes (pg_ctl -m immediate) once the job's first operation
// is in: the radios are programmed to the end, the log keeps every line,
// the end tells what the register missed, and the status is 2.
TEST_F(pg_commands, TheServerCrashingMidJobStopsNoRadio) {
    // A server of this test's own, since crashing the shared one would break the other tests.
    pg_fixture::private_server server(dir / "server.env");
    ASSERT_TRUE(server.started());
    // Replaces the shared server's password file from SetUp, and must do so before the job starts
    // and inherits the environment.
    const environment_guard pass({{"PGPASSFILE", server.get().passfile.c_str()}});
    const std::string own_db = pg_fixture::new_database(server.get());
    const std::string own = server.get().uri(own_db);
    radio_on_pty r2;
    r2.load(fleet.image);
    qor_run run;
    std::thread job([&] {
        run = qor({"--register", own, "program", "fleet.rad", "-p", r1.path(), "-p", r2.path(),
                   "--units", "units.csv", "--only", "U01,U02", "--backup", "old", "--yes",
                   "--log", "fleet.log", "--pace", "5", "--force"});
    });
    // From here to the join no ASSERT may return early: destroying a thread that is still joinable
    // ends the whole test program.
    bool crashed = false;
    // Gives up after 3000 tries, about 15 seconds of sleeping. The database starts empty and the
    // job makes its tables, so the rows are counted only once the operations table exists.
    for (int i = 0; i < 3000 && !crashed; ++i) {
        if (pg_fixture::sql_number(server.get(), own_db,
                                   "SELECT count(*) FROM pg_tables WHERE tablename = 'operations'") ==
                1 &&
            pg_fixture::sql_number(server.get(), own_db, "SELECT count(*) FROM operations") >= 1)
            crashed = server.crash();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The thread writes run, so it may be read only after this.
    job.join();
    ASSERT_TRUE(crashed) << run.err;
    EXPECT_EQ(run.status, 2) << run.err;
    units_table units = parse_units("units.csv", units_of(16));
    std::vector<unsigned char> u1(e2_size), u2(e2_size);
    unit_image(fleet.image, units.units[0], u1.data());
    unit_image(fleet.image, units.units[1], u2.data());
    EXPECT_EQ(r1.memory(), u1) << run.err;
    EXPECT_EQ(r2.memory(), u2) << run.err;
    const std::vector<nlohmann::json> logged = json_lines(dir.read_text("fleet.log"));
    ASSERT_EQ(logged.size(), 2u);
    for (const nlohmann::json& line : logged) EXPECT_EQ(line["result"], "verified");
    const std::string said = "qor: " + own + ": the register missed ";
    const std::size_t at = run.err.find(said);
    ASSERT_NE(at, std::string::npos) << run.err;
    // atoi reads the digits right after the phrase and gives 0 if there are none, which the next
    // check refuses.
    const int missed = std::atoi(run.err.c_str() + at + said.size());
    EXPECT_GT(missed, 0);
    EXPECT_TRUE(contains(run.err, "lost")) << run.err;
    EXPECT_TRUE(contains(run.err, "the log has every radio's line")) << run.err;
    // What the register kept and what it said it missed make every phase.
    ASSERT_TRUE(server.again());
    // Two radios with three phases each, the backup being one, make 6: with 1 operation kept, the
    // run must have said it missed 5.
    EXPECT_EQ(pg_fixture::sql_number(server.get(), own_db, "SELECT count(*) FROM operations") +
                  missed,
              6)
        << run.err;
}

// Two processes record eight radios each at once: every phase of every
// radio is in the register once, every unit once, every image once.
TEST_F(pg_commands, TwoProcessesRecordingEightRadiosEachKeepEveryRowOnce) {
    // Held by pointer, so the vector can grow without moving a radio.
    std::vector<std::unique_ptr<radio_on_pty>> radios;
    for (int i = 0; i < 16; ++i) {
        radios.push_back(std::make_unique<radio_on_pty>());
        radios.back()->load(fleet.image);
    }
    qor_run runs[2];
    std::vector<std::thread> benches;
    for (int b = 0; b < 2; ++b)
        benches.emplace_back([&, b] {
            std::vector<std::string> args{"--register", uri, "program", "fleet.rad", "--units",
                                          "units.csv", "--fleet", "City", "--yes", "--pace", "1",
                                          "--force", "--only"};
            std::string only;
            // b = 0 names U01 to U08 and b = 1 names U09 to U16. The ports below are shifted the
            // same way, so the two runs share no unit and no radio.
            for (int i = 1; i <= 8; ++i)
                only += text_format("%sU%02d", i == 1 ? "" : ",", 8 * b + i);
            args.push_back(only);
            for (int i = 0; i < 8; ++i) {
                args.push_back("-p");
                args.push_back(radios[static_cast<std::size_t>(8 * b + i)]->path());
            }
            // Each thread writes its own element, and both are read only after the joins, so no
            // lock is needed.
            runs[b] = qor(args);
        });
    for (std::thread& t : benches) t.join();
    for (const qor_run& r : runs) ASSERT_EQ(r.status, 0) << r.err;

    EXPECT_EQ(number("SELECT count(*) FROM jobs"), 2);
    EXPECT_EQ(number("SELECT count(*) FROM units"), 16);
    EXPECT_EQ(number("SELECT count(*) FROM operations"), 32);
    // Without a backup each radio has two phases, 16 x 2 = 32. Counting distinct pairs as well
    // shows that no phase is there twice in place of one that is lacking.
    EXPECT_EQ(number("SELECT count(*) FROM (SELECT DISTINCT port, phase FROM operations) p"), 32);
    EXPECT_EQ(number("SELECT count(DISTINCT unit_id) FROM operations"), 16);
    // 16 unit images and one template: both jobs bring the same template, and the radios held it
    // before, yet it is stored once.
    EXPECT_EQ(number("SELECT count(*) FROM images"), 17) << "the template and each unit's image";
    const qor_run check = qor({"--register", uri, "register", "check"});
    EXPECT_EQ(check.status, 0) << check.err << check.out;
}

}  // namespace
