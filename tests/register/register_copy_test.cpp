// What holds on every register place: an operation recorded again under
// its uid is one row, and a copy between two registers, either way and
// again, leaves each with every row of both, once, whatever their names.
// Then what only a file can show: a copy that stops keeps its batches, a
// damaged register stops it, and a register of schema 3 is copied.
#include "register/register_copy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "register/register_place.h"
#include "register/register_places.h"
#include "register/register_schema.h"
#include "support/file_size_limit.h"

namespace {

using namespace register_fixture;
using namespace register_places;

// The rows a copy added, table by table.
std::vector<std::int64_t> copied(const register_copy_counts& c) {
    // The order is images, units, jobs, operations, the same in the two helpers below and in
    // bench_rows, so that their results can be compared as whole vectors.
    return {c.images.copied, c.units.copied, c.jobs.copied, c.operations.copied};
}
// The rows of the source that the copy met and found in the target already. For each table, copied
// plus there is what the source held: 2 + 2 images in the first copy between the benches.
std::vector<std::int64_t> there(const register_copy_counts& c) {
    return {c.images.there, c.units.there, c.jobs.there, c.operations.there};
}
std::vector<std::int64_t> rows(const shop_register::counts& c) {
    return {c.images, c.units, c.jobs, c.operations};
}

// Two benches' days: CAB-7 at both (its serial known at the second only,
// the same images written and held), CAB-4 at the first, HB-1 of another
// fleet at the second. Each bench: 4 images, 2 units, 2 jobs, 7 operations.
const std::vector<bench_unit> first_bench = {{"CAB-7", "City", "", 7}, {"CAB-4", "City", "", 4}};
const std::vector<bench_unit> second_bench = {{"CAB-7", "City", "SN-9", 7},
                                              {"HB-1", "Harbour", "", 21}};
// In the order of copied(). Each unit brings two images and three operations, and the first unit
// of a bench one operation more: 2 * 2 = 4 images and 3 * 2 + 1 = 7 operations.
const std::vector<std::int64_t> bench_rows = {4, 2, 2, 7};

// Opens both places anew for each copy and closes them on return, so a later look at either sees
// what was stored, not what a connection still held. If either place does not open, counts and
// failure stay as the caller passed them.
register_status copy_between(const std::string& from_place, const std::string& to_place,
                             register_copy_counts& counts, register_copy_failure& failure,
                             std::size_t batch = register_copy_batch,
                             const register_copy_progress& progress = {}) {
    auto from = open_at(from_place, register_access::read);
    auto to = open_at(to_place, register_access::record);
    if (!from || !to) return register_status::failed;
    return register_copy(*from, *to, counts, failure, progress, batch);
}

// For copies that must succeed. A failure is reported by EXPECT, since gtest's ASSERT macros
// cannot be used in a function that returns a value; the counts reached so far still go back to
// the caller.
register_copy_counts copy_between(const std::string& from_place, const std::string& to_place,
                                  std::size_t batch = register_copy_batch) {
    register_copy_counts counts;
    register_copy_failure failure;
    // failure.at is asked for its name only when it is set: a place that did not open leaves
    // failure untouched.
    EXPECT_EQ(copy_between(from_place, to_place, counts, failure, batch), register_status::ok)
        << (failure.at ? failure.at->name() : "") << ": " << failure.why;
    return counts;
}

// Runs the register's own check and wants no problem listed. An ASSERT that fails in here ends
// this helper only, and the calling test goes on.
void expect_sound(const std::string& place) {
    auto reg = open_at(place, register_access::read);
    ASSERT_TRUE(reg);
    std::vector<std::string> problems;
    std::string why;
    ASSERT_EQ(reg->check(problems, why), register_status::ok) << why;
    EXPECT_TRUE(problems.empty()) << place << ": " << testing::PrintToString(problems);
}

// The parameter is the kind of place, so a test written once with TEST_P holds for each kind.
// Tests take their places from place() and must not assume a file behind them; what needs a file
// belongs in register_copy_file_test.
class register_places_test : public ::testing::TestWithParam<place_maker> {
  protected:
    std::string place(const std::string& name) { return places.next(GetParam(), dir, name); }
    place_sequence places;
    scratch_dir dir;
};

// The kinds come from place_makers(), which is defined apart from these tests. With
// register_at_file.cpp there is one, "file", and each TEST_P runs once.
INSTANTIATE_TEST_SUITE_P(places, register_places_test, ::testing::ValuesIn(place_makers()),
                         kind_of);

TEST_P(register_places_test, an_operation_recorded_again_under_its_uid_is_one_row) {
    const std::string bench = place("bench");
    auto reg = open_at(bench, register_access::record);
    ASSERT_TRUE(reg);
    register_job_start start{"read", "qor read -p COM1", nullptr, 1};
    std::int64_t job = 0;
    std::string why;
    ASSERT_EQ(reg->begin_job(start, job, why), register_status::ok) << why;
    const register_operation op = operation(job, 2, "CAB-1", "City", image_of(1), "read", "read");
    // The transaction run a second time, as after a lost connection.
    const std::string uid = register_new_uid();
    ASSERT_EQ(reg->record(op, uid, why), register_status::ok) << why;
    ASSERT_EQ(reg->record(op, uid, why), register_status::ok) << why;
    shop_register::counts c;
    ASSERT_EQ(reg->count(c, why), register_status::ok) << why;
    EXPECT_EQ(c.operations, 1);
    // Recorded twice by the program, it is two operations.
    ASSERT_EQ(reg->record(op, why), register_status::ok) << why;
    // Without a uid from the caller each call counts as a new operation, even with the same
    // contents, so the count goes from 1 to 3.
    ASSERT_EQ(reg->record(op, why), register_status::ok) << why;
    ASSERT_EQ(reg->count(c, why), register_status::ok) << why;
    EXPECT_EQ(c.operations, 3);
    // A repeat under a known uid is a success, not an operation the register failed to take.
    EXPECT_EQ(reg->missed(), 0);
    // Every uid is its own, 128 bits in hex, and the export gives it.
    std::set<std::string> uids;
    // Only jobs and operations are looked at for a uid; the other tables' rows are passed over.
    for (const nlohmann::json& r : exported(*reg)) {
        if (r["table"] != "jobs" && r["table"] != "operations") continue;
        const std::string u = r["uid"].get<std::string>();
        EXPECT_EQ(u.size(), 32u) << u;
        EXPECT_EQ(u.find_first_not_of("0123456789abcdef"), std::string::npos) << u;
        uids.insert(u);
    }
    // One job and three operations. The operation recorded twice under one uid adds a single
    // entry, and the set would come out smaller if any two rows shared a uid.
    EXPECT_EQ(uids.size(), 4u);
    EXPECT_EQ(uids.count(uid), 1u);
}

TEST_P(register_places_test, a_copy_both_ways_twice_leaves_both_with_every_row_once) {
    const std::string a = place("bench-a"), b = place("bench-b");
    record_bench(a, first_bench, 1714557296000);
    record_bench(b, second_bench, 1714560000000);
    // Taken before any copy, to show at the end that copying changed none of the rows already
    // there.
    const std::vector<std::string> a_before = content_at(a), b_before = content_at(b);
    ASSERT_EQ(rows(counts_at(a)), bench_rows);
    ASSERT_EQ(rows(counts_at(b)), bench_rows);
    // Batches of 3, so that every table takes more than one.
    register_copy_counts c = copy_between(a, b, 3);
    // The benches share CAB-7 and its two images, so of the first bench's 4 images and 2 units
    // only 2 and 1 are new. Jobs and operations are never shared, as each has its own uid: all 2
    // and 7 are copied.
    EXPECT_EQ(copied(c), (std::vector<std::int64_t>{2, 1, 2, 7}));
    EXPECT_EQ(there(c), (std::vector<std::int64_t>{2, 1, 0, 0}));
    c = copy_between(a, b, 3);
    EXPECT_EQ(copied(c), (std::vector<std::int64_t>{0, 0, 0, 0}));
    EXPECT_EQ(there(c), bench_rows);
    // Back: the second bench's own rows, CAB-7's serial with them.
    c = copy_between(b, a, 3);
    EXPECT_EQ(copied(c), (std::vector<std::int64_t>{2, 1, 2, 7}));
    // The second bench now holds 6 images, 3 units, 4 jobs and 14 operations. What it got from the
    // first is met again on the way back and counted as there: 6 - 2 = 4 images, 3 - 1 = 2 units.
    EXPECT_EQ(there(c), (std::vector<std::int64_t>{4, 2, 2, 7}));
    c = copy_between(b, a, 3);
    EXPECT_EQ(copied(c), (std::vector<std::int64_t>{0, 0, 0, 0}));
    EXPECT_EQ(there(c), (std::vector<std::int64_t>{6, 3, 4, 14}));

    EXPECT_EQ(rows(counts_at(a)), (std::vector<std::int64_t>{6, 3, 4, 14}));
    EXPECT_EQ(rows(counts_at(b)), rows(counts_at(a)));
    const std::vector<std::string> after = content_at(a);
    EXPECT_EQ(content_at(b), after);
    // Every row of both benches is there as it was, but the unit whose
    // serial the first lacked.
    for (const auto* before : {&a_before, &b_before})
        for (const std::string& row : *before) {
            // The row of CAB-7 is left out because the first bench had it without a serial, and
            // the copy back filled in SN-9; the old row is rightly no longer found.
            const bool cab_7 = row.find("\"units\"") != std::string::npos &&
                               row.find("\"CAB-7\"") != std::string::npos;
            if (!cab_7) {
                // The binary search needs content_at to give its rows sorted.
                EXPECT_TRUE(std::binary_search(after.begin(), after.end(), row)) << row;
            }
        }
    std::vector<register_unit> city;
    auto reg = open_at(a, register_access::read);
    std::string why;
    ASSERT_EQ(reg->fleet_units("City", city, why), register_status::ok) << why;
    ASSERT_EQ(city.size(), 2u);
    // CAB-4 comes before CAB-7, though the bench lists them the other way round. HB-1 is in
    // another fleet and not among the two.
    EXPECT_EQ(city[1].name, "CAB-7");
    EXPECT_EQ(city[1].serial, "SN-9");
    expect_sound(a);
    expect_sound(b);
}

TEST_P(register_places_test, two_benches_copied_into_a_new_register_and_back_each_hold_both) {
    const std::string a = place("bench-a"), b = place("bench-b"), shop = place("shop");
    record_bench(a, first_bench, 1714557296000);
    record_bench(b, second_bench, 1714560000000);
    EXPECT_EQ(copied(copy_between(a, shop)), bench_rows);
    // CAB-7 and its two images came with the first bench already, so only HB-1, its two images and
    // the second bench's own jobs and operations are new.
    EXPECT_EQ(copied(copy_between(b, shop)), (std::vector<std::int64_t>{2, 1, 2, 7}));
    EXPECT_EQ(rows(counts_at(shop)), (std::vector<std::int64_t>{6, 3, 4, 14}));
    copy_between(shop, a);
    copy_between(shop, b);
    const std::vector<std::string> all = content_at(shop);
    EXPECT_EQ(content_at(a), all);
    EXPECT_EQ(content_at(b), all);
    // History in the shop as at the benches: newest first, every job's
    // command and every unit's fleet.
    auto reg = open_at(shop, register_access::read);
    std::vector<history_entry> h;
    std::string why;
    ASSERT_EQ(reg->history({{"CAB-7"}, "", INT64_MIN, 0}, h, why), register_status::ok) << why;
    // CAB-7 is the first unit of both benches and so has four operations at each; the other unit
    // of a bench has three.
    ASSERT_EQ(h.size(), 8u);
    EXPECT_EQ(h.front().command, "read");
    // The second bench's day starts 2704 seconds after the first's, so its last operation on CAB-7
    // heads the merged history and the first bench's earliest one ends it.
    EXPECT_EQ(h.front().time_ms, 1714560000000 + 6000);
    EXPECT_EQ(h.back().phase, "backup");
    EXPECT_EQ(h.back().time_ms, 1714557296000 + 1000);
    expect_sound(shop);
}

TEST_P(register_places_test, names_that_would_break_pasted_sql_are_copied_as_given) {
    const std::vector<std::string> names = {
        "O'Brien", "\"CAB\"",     "CAB-1; DROP TABLE units; --",    "back\\slash\\",
        "$1",      "?",           "'); DELETE FROM operations; --", "%s%n",
        "a\tb",    "caf\xc3\xa9",
    };
    const std::string a = place("bench-a"), b = place("bench-b");
    std::vector<bench_unit> units;
    // Each unit gets a seed of its own, so no two share an image and the copy must bring 2 * 10 =
    // 20.
    unsigned seed = 100;
    // The same awkward text goes into name, fleet and serial, and one of them into the jobs'
    // command below, so that each of these columns is tried.
    for (const std::string& n : names) units.push_back({n, "fleet " + n, "SN " + n, seed++});
    record_bench(a, units, 1714557296000, "qor program '" + names[2] + "' ?");
    EXPECT_EQ(copied(copy_between(a, b)),
              (std::vector<std::int64_t>{static_cast<std::int64_t>(2 * names.size()),
                                         static_cast<std::int64_t>(names.size()), 2,
                                         static_cast<std::int64_t>(3 * names.size() + 1)}));
    EXPECT_EQ(content_at(b), content_at(a));
    auto reg = open_at(b, register_access::read);
    ASSERT_TRUE(reg);
    std::string why;
    for (const std::string& n : names) {
        std::vector<history_entry> h;
        // Here the names are used as search terms too, so a query that pasted them into its SQL
        // would fail or find the wrong rows.
        ASSERT_EQ(reg->history({{n}, "fleet " + n, INT64_MIN, 0}, h, why), register_status::ok)
            << why;
        // The first unit of a bench has one operation more than the others, which makes 3 * 10 + 1
        // = 31 in all.
        EXPECT_EQ(h.size(), n == names.front() ? 4u : 3u) << n;
        for (const history_entry& e : h) {
            EXPECT_EQ(e.unit, n);
            EXPECT_EQ(e.fleet, "fleet " + n);
        }
        std::vector<register_unit> fleet;
        ASSERT_EQ(reg->fleet_units("fleet " + n, fleet, why), register_status::ok) << why;
        ASSERT_EQ(fleet.size(), 1u) << n;
        EXPECT_EQ(fleet[0].serial, "SN " + n);
    }
    EXPECT_EQ(copied(copy_between(a, b)), (std::vector<std::int64_t>{0, 0, 0, 0}));
}

TEST_P(register_places_test, rows_recorded_while_a_copy_runs_come_with_what_they_refer_to) {
    const std::string a = place("bench-a"), b = place("bench-b");
    record_bench(a, first_bench, 1714557296000);
    bool recorded = false;
    // Called by the copy as it goes along, and it writes to the source while the copy has that
    // open for reading. The flag is needed because the call for "jobs" may come more than once,
    // and a second recording would upset the counts below.
    const auto record_meanwhile = [&](const char* table, const register_copy_table&) {
        // Once the jobs are copied: a job, a unit and images the copy has
        // passed, and an operation of them, which it has still to meet.
        if (recorded || std::string(table) != "jobs") return;
        recorded = true;
        record_bench(a, {{"CAB-9", "Airport", "SN-1", 90}}, 1714570000000);
    };
    register_copy_counts c;
    register_copy_failure failure;
    ASSERT_EQ(copy_between(a, b, c, failure, register_copy_batch, record_meanwhile),
              register_status::ok)
        << failure.why;
    ASSERT_TRUE(recorded);
    // The late bench of one unit adds 2 images, 1 unit, 2 jobs and 4 operations to the 4, 2, 2 and
    // 7 there before. The copy must go back for the rows its late operations refer to, or the
    // target would hold operations without their job, unit or images.
    EXPECT_EQ(copied(c), (std::vector<std::int64_t>{6, 3, 4, 11}));
    EXPECT_EQ(content_at(b), content_at(a));
    expect_sound(b);
}

TEST_P(register_places_test, a_register_of_schema_3_is_copied_with_the_uids_its_rows_were_given) {
    scratch_dir files;
    // The old register is a file whatever kind is being tested, since it is taken back to schema 3
    // and read with plain SQL on the file; only the target varies.
    const std::string old = file_place(files, "old-bench"), to = place("shop");
    record_bench(old, first_bench, 1714557296000);
    ASSERT_EQ(schema_back_to(old, 3), "");
    EXPECT_EQ(copied(copy_between(old, to)), bench_rows);
    // Copying brought the source itself up to the current schema, although it was opened only to
    // be read.
    EXPECT_EQ(sql_number(old, "PRAGMA user_version"), register_schema_current());
    EXPECT_EQ(sql_number(old, "SELECT count(*) FROM operations WHERE uid LIKE 'legacy:%'"), 7);
    // The uids given to the old rows are kept in the old register. Were they made anew at each
    // opening, this second copy would add all the jobs and operations again.
    EXPECT_EQ(copied(copy_between(old, to)), (std::vector<std::int64_t>{0, 0, 0, 0}));
    EXPECT_EQ(copied(copy_between(to, old)), (std::vector<std::int64_t>{0, 0, 0, 0}));
    EXPECT_EQ(content_at(to), content_at(old));
    expect_sound(to);
}

// Two benches' files, to and from.
class register_copy_file_test : public register_test {
  protected:
    std::string from() const { return dir / "bench.sqlite"; }
};

TEST_F(register_copy_file_test, a_copy_that_stops_keeps_the_batches_before_it_whole) {
    std::vector<bench_unit> units;
    // Thirty units with different seeds give 60 images, enough to reach the size limit while
    // images are still being copied.
    for (unsigned i = 0; i < 30; ++i) units.push_back({text_format("CAB-%u", i), "City", "", i});
    record_bench(from(), units, 1714557296000);
    // Made and closed first, so that its journal starts empty.
    { open_to_record(); }
    auto source = open_at(from(), register_access::read);
    auto target = open_at(file(), register_access::record);
    ASSERT_TRUE(source && target);
    register_copy_counts c;
    register_copy_failure failure;
    {
        // A disk that fills while the images go in, two to a batch.
        file_size_limit full(64 * 1024);
        // Without a limit in force the copy would run to its end and the case would show nothing.
        ASSERT_TRUE(full.holds());
        EXPECT_NE(register_copy(*source, *target, c, failure, {}, 2), register_status::ok);
    }
    // failure.at tells which of the two registers is at fault: here the one written to, in the
    // damaged register's test the one read.
    EXPECT_EQ(failure.at, target.get());
    EXPECT_EQ(failure.why.rfind("cannot be written: ", 0), 0u) << failure.why;
    EXPECT_GT(c.images.copied, 0);
    EXPECT_LT(c.images.copied, 60);
    // A batch goes in whole or not at all, so with two images to a batch an odd count would mean
    // half a batch was kept.
    EXPECT_EQ(c.images.copied % 2, 0);
    // Images go before the units, so a stop among the images leaves no unit copied.
    EXPECT_EQ(c.units.copied, 0);
    // Closed before the file is opened again, so that the counts come from what reached the disk.
    target.reset();
    EXPECT_EQ(counts_at(file()).images, c.images.copied);
    expect_sound(file());
    // Run again, it copies the rest.
    EXPECT_EQ(copied(copy_between(from(), file())),
              (std::vector<std::int64_t>{60 - c.images.copied, 30, 2, 91}));
    EXPECT_EQ(content_at(file()), content_at(from()));
}

TEST_F(register_copy_file_test, a_damaged_register_stops_the_copy_naming_the_row) {
    struct damage_case {
        const char* sql;
        const char* words;
    };
    // Each statement damages one thing in the first bench's register: bytes that no longer match
    // their hash, a reference to a row that does not exist (the bench has just 2 jobs and 2
    // units), or a uid taken away. Foreign keys are switched off where SQLite could otherwise
    // refuse the change.
    const damage_case cases[] = {
        {"UPDATE images SET bytes = zeroblob(2048) WHERE sha256 = (SELECT max(sha256) FROM images)",
         "its bytes are not the image its hash names"},
        {"PRAGMA foreign_keys = OFF; UPDATE operations SET job_id = 99 WHERE id = 3",
         "operation 3: its job 99 is missing"},
        {"PRAGMA foreign_keys = OFF; UPDATE operations SET unit_id = 42 WHERE id = 4",
         "operation 4: its unit 42 is missing"},
        {"PRAGMA foreign_keys = OFF; UPDATE operations SET after_sha256 = 'beef' WHERE id = 5",
         "operation 5: its image after, beef, is missing"},
        {"UPDATE jobs SET uid = NULL WHERE id = 2", "job 2 has no uid"},
    };
    for (const damage_case& d : cases) {
        // Both files start afresh for each case; otherwise the damage of one case would stop the
        // copy of the next.
        std::filesystem::remove(from());
        std::filesystem::remove(file());
        record_bench(from(), first_bench, 1714557296000);
        ASSERT_EQ(sql_on(from(), d.sql), "");
        register_copy_counts c;
        register_copy_failure failure;
        auto source = open_at(from(), register_access::read);
        auto target = open_at(file(), register_access::record);
        ASSERT_TRUE(source && target);
        EXPECT_NE(register_copy(*source, *target, c, failure), register_status::ok) << d.sql;
        EXPECT_EQ(failure.at, source.get()) << d.sql;
        EXPECT_NE(failure.why.find(d.words), std::string::npos) << failure.why;
        EXPECT_NE(failure.why.find("qor register check"), std::string::npos) << failure.why;
        target.reset();
        // Whatever was copied before the stop must be whole: the target may lack rows, but may not
        // take over the source's damage.
        expect_sound(file());
    }
}

TEST_F(register_copy_file_test, a_register_is_the_same_through_any_path_to_it) {
    { open_to_record(); }
    // The directory has to exist for the path that goes through sub/.. to lead back to the
    // register.
    std::filesystem::create_directory(dir / "sub");
    std::filesystem::create_symlink(file(), dir / "link.sqlite");
    std::filesystem::create_hard_link(file(), dir / "hard.sqlite");
    // Makes the scratch directory the current one, which the relative paths below start from.
    dir.enter();
    for (const std::string& other :
         {file(), std::string("register.sqlite"), std::string("./register.sqlite"),
          std::string("sub/../register.sqlite"), dir / "link.sqlite", dir / "hard.sqlite"})
        EXPECT_TRUE(register_same_place(file(), other)) << other;
    // A file that does not exist, a directory and a server's address are each another place, and
    // asking about them must give a plain no.
    for (const std::string& other :
         {dir / "other.sqlite", dir / "sub", std::string("postgresql://x")})
        EXPECT_FALSE(register_same_place(file(), other)) << other;
    EXPECT_TRUE(register_same_place("postgresql://shop/register", "postgresql://shop/register"));
}

}  // namespace
