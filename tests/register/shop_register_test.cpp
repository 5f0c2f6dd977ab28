// The register's calls on real SQLite files: jobs, operations, images kept
// once, history's order and filters, images by a prefix, and the check.
#include "register/shop_register.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <tuple>

#include "register/register_fixture.h"
#include "register/register_schema.h"
#include "support/file_size_limit.h"

namespace {

using namespace register_fixture;

// Runs a history query and hands back its entries in the order the register gave them. A failed
// query is reported through EXPECT, so the caller still gets whatever was collected and should
// check the size before it indexes. The default filter restricts nothing.
std::vector<history_entry> history_of(shop_register& reg, const history_filter& filter = {}) {
    std::vector<history_entry> entries;
    std::string why;
    EXPECT_EQ(reg.history(filter, entries, why), register_status::ok) << why;
    return entries;
}

// Keeps the order of the entries, so comparing the result with a list checks the sorting as well
// as the selection.
std::vector<std::int64_t> ids_of(const std::vector<history_entry>& entries) {
    std::vector<std::int64_t> ids;
    for (const history_entry& e : entries) ids.push_back(e.id);
    return ids;
}

TEST_F(register_test, a_job_keeps_who_ran_it_where_and_when) {
    auto reg = open_to_record();
    ASSERT_TRUE(reg);
    const std::int64_t id = job(*reg);
    std::string why;
    ASSERT_EQ(reg->end_job(id, why), register_status::ok) << why;
    // Closes the register before its file is read with plain SQL, so the counts below come from
    // what reached the disk and not from the open object.
    reg.reset();
    // In SQL a comparison with NULL is not true, so a job whose operator, host or ended_ms was
    // left NULL would drop out and the count would be 0.
    EXPECT_EQ(sql_number(file(), "SELECT count(*) FROM jobs WHERE operator <> '' AND host <> ''"
                                 " AND ended_ms >= started_ms AND command = 'program'"),
              1);
    // The join gives 1 only if the job names a template hash and an image is stored under that
    // same hash.
    EXPECT_EQ(sql_number(file(), "SELECT count(*) FROM jobs j JOIN images i"
                                 " ON i.sha256 = j.template_sha256"),
              1);
}

TEST_F(register_test, an_operation_keeps_every_field_it_was_given) {
    auto reg = open_to_record();
    ASSERT_TRUE(reg);
    // Two different images, so that a before and an after stored the wrong way round would show in
    // the hashes.
    const auto before = image_of(1), after = image_of(2);
    register_operation op = operation(job(*reg, "verify"), 1'700'000'000'123, "CAB-7", "City",
                                      after, "verify", "verify mismatch");
    // A bare pointer into the vector, which must therefore stay alive until the operation has been
    // recorded.
    op.before = before.data();
    op.port = "COM2";
    op.device = "/dev/ttyS1";
    op.address = 0x45;
    // Not a whole number of milliseconds on purpose: 3.2506 s is 3250.6 ms, which must come back
    // rounded as 3251, where cutting it off would give 3250.
    op.duration_s = 3.2506;
    record(*reg, op);
    const auto h = history_of(*reg);
    ASSERT_EQ(h.size(), 1u);
    const history_entry& e = h.front();
    EXPECT_EQ(e.time_ms, 1'700'000'000'123);
    EXPECT_EQ(e.command, "verify");
    EXPECT_EQ(e.phase, "verify");
    EXPECT_EQ(e.port, "COM2");
    EXPECT_EQ(e.device, "/dev/ttyS1");
    EXPECT_EQ(e.fleet, "City");
    EXPECT_EQ(e.unit, "CAB-7");
    EXPECT_EQ(e.result, "verify mismatch");
    // An entry names its images by hash and does not carry their bytes, so the hashes are worked
    // out again here from what was passed in.
    EXPECT_EQ(e.before_sha256, register_sha256(before.data(), before.size()));
    EXPECT_EQ(e.after_sha256, register_sha256(after.data(), after.size()));
    // With both images present, the one after the operation is the entry's image.
    EXPECT_EQ(e.image_sha256(), e.after_sha256);
    EXPECT_EQ(e.duration_ms, 3251);
    EXPECT_EQ(e.address, 0x45);
}

TEST_F(register_test, each_image_is_stored_once) {
    auto reg = open_to_record();
    ASSERT_TRUE(reg);
    const auto templ = image_of(0);
    const std::int64_t j = job(*reg, "program", templ);
    // The job's template comes back as the result of five operations. With the one other image
    // below that makes 2 rows of images for 6 operations.
    for (int i = 0; i < 5; ++i) record(*reg, operation(j, 1000 + i, "CAB-1", "City", templ));
    record(*reg, operation(j, 2000, "CAB-2", "City", image_of(9)));
    reg.reset();
    EXPECT_EQ(sql_number(file(), "SELECT count(*) FROM images"), 2);
    EXPECT_EQ(sql_number(file(), "SELECT count(*) FROM operations"), 6);
}

TEST_F(register_test, a_unit_is_one_row_whose_ids_follow_and_whose_serial_stays) {
    auto reg = open_to_record();
    ASSERT_TRUE(reg);
    const std::int64_t j = job(*reg);
    register_operation op = operation(j, 1000, "CAB-1", "City", image_of(1));
    op.unit.serial = "SN-448";
    record(*reg, op);
    // An empty serial means not known, so the second record must leave SN-448 in place while its
    // new ids replace the earlier ones.
    op.unit.serial.clear();
    op.unit.ltr_ids = "33";
    record(*reg, op);
    // The same name in another fleet is another unit.
    record(*reg, operation(j, 1000, "CAB-1", "Harbour", image_of(1)));
    reg.reset();
    // Three operations but two units: a unit is identified by fleet and name together, so City's
    // CAB-1 is reused and Harbour's gets its own row.
    EXPECT_EQ(sql_number(file(), "SELECT count(*) FROM units"), 2);
    EXPECT_EQ(sql_number(file(), "SELECT count(*) FROM units WHERE fleet = 'City'"
                                 " AND ltr_ids = '33' AND serial = 'SN-448'"),
              1);
}

// A fleet's units, by name, with the IDs and serial last recorded; another
// fleet's are not among them.
TEST_F(register_test, a_fleets_units_come_with_their_ids_and_serial) {
    auto reg = open_to_record();
    ASSERT_TRUE(reg);
    const std::int64_t j = job(*reg);
    register_operation op = operation(j, 1000, "CAB-7", "City", image_of(1));
    op.unit.ltr_ids = "107";
    op.unit.serial = "SN-7";
    record(*reg, op);
    // Recorded after CAB-7 but expected before it, which shows that the list is sorted by name and
    // not by the order of recording.
    record(*reg, operation(j, 1001, "CAB-4", "City", image_of(2)));
    record(*reg, operation(j, 1002, "CAB-5", "Harbour", image_of(3)));
    std::vector<register_unit> units;
    std::string why;
    ASSERT_EQ(reg->fleet_units("City", units, why), register_status::ok) << why;
    ASSERT_EQ(units.size(), 2u);
    // Puts the four fields in one tuple, so that a single comparison covers them all.
    auto fields = [](const register_unit& u) {
        return std::tuple(u.fleet, u.name, u.ltr_ids, u.serial);
    };
    // This unit was recorded with no ids or serial set by the test: 101 is what the fixture's
    // operation() fills in, and the serial stays empty.
    EXPECT_EQ(fields(units[0]), std::tuple(std::string("City"), std::string("CAB-4"),
                                           std::string("101"), std::string()));
    EXPECT_EQ(fields(units[1]), std::tuple(std::string("City"), std::string("CAB-7"),
                                           std::string("107"), std::string("SN-7")));
    // Emptied first, so that City's units cannot be taken for an answer about Depot. A fleet
    // nobody recorded is no error: the status is ok and the list is empty.
    units.clear();
    ASSERT_EQ(reg->fleet_units("Depot", units, why), register_status::ok) << why;
    EXPECT_TRUE(units.empty());
}

// Four operations over two fleets and a read without a unit.
class register_history_test : public register_test {
  protected:
    void SetUp() override {
        reg = open_to_record();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use reg
        // without checking it again.
        ASSERT_TRUE(reg);
        // The cases below name rows by id, and ids follow the order of these calls, so a new
        // operation belongs at the end. Times run against the ids, and rows 1 and 3 share 3000, to
        // tell sorting by time from sorting by id.
        const std::int64_t j = job(*reg);
        record(*reg, operation(j, 3000, "CAB-1", "City", image_of(1)));      // id 1
        record(*reg, operation(j, 1000, "CAB-2", "City", image_of(2)));      // id 2
        record(*reg, operation(j, 3000, "CAB-1", "Harbour", image_of(3)));   // id 3
        record(*reg, operation(j, 2000, "", "", image_of(4), "read", "read"));  // id 4
    }
    std::unique_ptr<shop_register> reg;
};

TEST_F(register_history_test, history_is_newest_first_and_filters_as_asked) {
    struct history_case {
        const char* what;
        // Its fields are, in order, unit names, fleet, earliest time and greatest number of
        // entries. An empty list, an empty string, INT64_MIN and 0 each leave that restriction
        // out.
        history_filter filter;
        std::vector<std::int64_t> ids;
    };
    // Unfiltered, 3 and 1 tie at 3000 and the higher id goes first, then 4 at 2000 and 2 at 1000.
    // Row 4 has no unit and must still appear. The order in which names are given does not matter,
    // and the name with quotes must match nothing, where pasted into the query it would match
    // every row.
    const history_case cases[] = {
        {"all, the same time by the later row first", {}, {3, 1, 4, 2}},
        {"one unit, in every fleet", {{"CAB-1"}, "", INT64_MIN, 0}, {3, 1}},
        {"units by name", {{"CAB-2", "CAB-1"}, "", INT64_MIN, 0}, {3, 1, 2}},
        {"a fleet", {{}, "City", INT64_MIN, 0}, {1, 2}},
        {"a unit of a fleet", {{"CAB-1"}, "Harbour", INT64_MIN, 0}, {3}},
        {"since a time, that time included", {{}, "", 2000, 0}, {3, 1, 4}},
        {"the newest few", {{}, "", INT64_MIN, 2}, {3, 1}},
        {"a unit that is none", {{"CAB-9"}, "", INT64_MIN, 0}, {}},
        {"a name that would break pasted SQL", {{"x' OR '1'='1"}, "", INT64_MIN, 0}, {}},
    };
    for (const history_case& c : cases)
        EXPECT_EQ(ids_of(history_of(*reg, c.filter)), c.ids) << c.what;
}

TEST_F(register_history_test, history_stops_when_asked) {
    int seen = 0;
    std::string why;
    // The callback returns true for the first entry and false for the second, so two of the four
    // rows are seen. Stopping early is not a failure: the status is still ok.
    ASSERT_EQ(reg->history({}, [&](const history_entry&) { return ++seen < 2; }, why),
              register_status::ok);
    EXPECT_EQ(seen, 2);
}

// Two images whose hashes start with the same six digits, found among
// images made for the purpose.
std::pair<std::vector<unsigned char>, std::vector<unsigned char>> images_sharing_a_prefix() {
    // Maps each six-digit prefix to the first seed that gave it. Six hex digits allow 16,777,216
    // prefixes, so by the birthday bound a repeat is expected after roughly five thousand images,
    // and the loop needs no limit of its own.
    std::map<std::string, unsigned> seen;
    for (unsigned seed = 1;; ++seed) {
        const auto image = image_of(seed);
        const std::string prefix = register_sha256(image.data(), image.size()).substr(0, 6);
        // When the prefix is already there, emplace changes nothing and points at the earlier
        // entry, whose seed is enough to make the first image again.
        const auto [at, fresh] = seen.emplace(prefix, seed);
        if (!fresh) return {image_of(at->second), image};
    }
}

TEST_F(register_test, an_image_is_found_by_a_prefix_of_its_hash) {
    auto reg = open_to_record();
    ASSERT_TRUE(reg);
    const auto [a, b] = images_sharing_a_prefix();
    const std::string hash_a = register_sha256(a.data(), a.size());
    const std::string hash_b = register_sha256(b.data(), b.size());
    const std::int64_t j = job(*reg);
    record(*reg, operation(j, 1, "CAB-1", "City", a));
    record(*reg, operation(j, 2, "CAB-2", "City", b));
    std::string why;
    std::vector<std::string> hashes;
    ASSERT_EQ(reg->images_with_prefix(hash_a.substr(0, 6), 10, hashes, why), register_status::ok);
    EXPECT_EQ(hashes.size(), 2u) << "six digits both share";
    // The first digit where they part tells them apart.
    std::size_t part = 6;
    while (hash_a[part] == hash_b[part]) ++part;
    hashes.clear();
    // part is an index, so the prefix needs part + 1 digits to include the one that differs: if
    // they part at index 6, seven digits are asked for.
    ASSERT_EQ(reg->images_with_prefix(hash_a.substr(0, part + 1), 10, hashes, why),
              register_status::ok);
    ASSERT_EQ(hashes, std::vector<std::string>{hash_a});
    std::string bytes;
    ASSERT_EQ(reg->image(hash_a, bytes, why), register_status::ok);
    EXPECT_EQ(bytes, std::string(a.begin(), a.end()));
    // A hash of full length that no stored image has gives not_found, which callers can tell apart
    // from a failed read.
    EXPECT_EQ(reg->image(std::string(64, '0'), bytes, why), register_status::not_found);
}

TEST(register_prefix, takes_six_to_sixty_four_hex_digits) {
    struct prefix_case {
        const char* given;
        bool ok;
        const char* taken;
    };
    // Both limits are tried from each side: 5 and 65 digits are refused, 6 and 64 taken. Capitals
    // are accepted and lowered, and one wrong character spoils a prefix even after six good
    // digits.
    const prefix_case cases[] = {
        {"3fa94c", true, "3fa94c"},   {"3FA94C0", true, "3fa94c0"}, {"3fa94", false, ""},
        {"", false, ""},              {"3fa94g", false, ""},        {"3fa94c'", false, ""},
        {"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef", true,
         "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"},
        {"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef0", false, ""},
    };
    for (const prefix_case& c : cases) {
        // The prefix is changed in place, so each case works on its own copy, and the result is
        // compared only when it was accepted.
        std::string prefix = c.given, why;
        EXPECT_EQ(register_prefix_ok(prefix, why), c.ok) << c.given;
        if (c.ok) {
            EXPECT_EQ(prefix, c.taken);
        } else {
            EXPECT_NE(why, "") << c.given;
        }
    }
}

TEST_F(register_test, the_check_finds_a_sound_register_sound_and_a_changed_image_out) {
    {
        // The inner scope closes this register before its file is altered from outside.
        auto reg = open_to_record();
        ASSERT_TRUE(reg);
        const std::int64_t j = job(*reg);
        record(*reg, operation(j, 1, "CAB-1", "City", image_of(1)));
        std::vector<std::string> problems;
        std::string why;
        ASSERT_EQ(reg->check(problems, why), register_status::ok) << why;
        EXPECT_TRUE(problems.empty());
    }
    // A byte of a stored image changed behind the register's back, and an
    // operation that names an image that is not there.
    ASSERT_EQ(sql_on(file(), "UPDATE images SET bytes = zeroblob(2048)"
                             " WHERE sha256 <> (SELECT template_sha256 FROM jobs);"
                             "PRAGMA foreign_keys = OFF;"
                             "UPDATE operations SET before_sha256 = 'beef';"),
              "");
    // The damaged file still opens: only the check reads the images closely enough to notice.
    auto reg = open_to_record();
    ASSERT_TRUE(reg);
    std::vector<std::string> problems;
    std::string why;
    // The status says whether the check could run, and what it found goes into problems, so a
    // damaged register gives ok here too.
    ASSERT_EQ(reg->check(problems, why), register_status::ok) << why;
    // Exactly two, since the template was left unchanged and must not be reported. The assertion
    // stops the test before the indexing below, which relies on images being reported ahead of
    // operations.
    ASSERT_EQ(problems.size(), 2u) << testing::PrintToString(problems);
    EXPECT_NE(problems[0].find("its bytes hash to"), std::string::npos) << problems[0];
    EXPECT_EQ(problems[1], "operation 1: its image before, beef, is missing");
}

TEST_F(register_test, a_write_that_fails_is_counted_and_leaves_the_register_sound) {
    auto reg = open_to_record();
    ASSERT_TRUE(reg);
    const std::int64_t j = job(*reg);
    record(*reg, operation(j, 1, "CAB-1", "City", image_of(1)));
    {
        // A disk that is full for the length of one operation.
        file_size_limit full(1);
        // If the limit were not in force the write would succeed, and the test would say nothing
        // about a full disk.
        ASSERT_TRUE(full.holds());
        std::string why;
        EXPECT_NE(reg->record(operation(j, 2, "CAB-2", "City", image_of(2)), why),
                  register_status::ok);
        EXPECT_NE(why, "");
    }
    EXPECT_EQ(reg->missed(), 1);
    record(*reg, operation(j, 3, "CAB-3", "City", image_of(3)));
    // A later success neither adds to the count nor resets it.
    EXPECT_EQ(reg->missed(), 1);
    // The operations at times 1 and 3: the failed one left no row, and the same open register
    // could go on recording after it.
    EXPECT_EQ(ids_of(history_of(*reg)).size(), 2u);
    std::vector<std::string> problems;
    std::string why;
    ASSERT_EQ(reg->check(problems, why), register_status::ok);
    EXPECT_TRUE(problems.empty());
}

TEST_F(register_test, export_gives_every_row_table_by_table) {
    auto reg = open_to_record();
    ASSERT_TRUE(reg);
    const std::int64_t j = job(*reg);
    record(*reg, operation(j, 1, "CAB-1", "City", image_of(1)));
    std::vector<std::string> tables;
    std::string why;
    ASSERT_EQ(reg->export_all(
                  [&](const std::string& table, const std::vector<std::string>& columns,
                      const register_row& row) {
                      tables.push_back(table);
                      // A reader pairs values with column names by position, as exported() does,
                      // so a row must have exactly one value for each column.
                      EXPECT_EQ(columns.size(), row.size()) << table;
                      return true;
                  },
                  why),
              register_status::ok);
    // The two images are the job's template and the operation's own. Operations come last, after
    // the images, unit and job they refer to, so rows written elsewhere in this order find their
    // references already there.
    EXPECT_EQ(tables, (std::vector<std::string>{"images", "images", "units", "jobs", "operations"}));
}

}  // namespace
