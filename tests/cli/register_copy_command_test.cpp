// `qor register copy FROM TO` through the real program: its line (or its
// JSON object) and its statuses, on every register place; then what only
// files show: another path to the same file, a register that cannot take
// the copy, one that stops it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/run_qor.h"
#include "register/register_places.h"

namespace {

using namespace register_fixture;
using namespace register_places;
namespace fs = std::filesystem;

// CAB-7 of City is in both benches, so a copy between them finds some rows already there. Each
// bench gives 4 images, 2 units, 2 jobs and 7 operations, 15 rows, on which the counts below rest.
const std::vector<bench_unit> first_bench = {{"CAB-7", "City", "", 7}, {"CAB-4", "City", "", 4}};
const std::vector<bench_unit> second_bench = {{"CAB-7", "City", "SN-9", 7},
                                              {"HB-1", "Harbour", "", 21}};

// The content of the register at place as `qor register export` gives it,
// and how many rows each table has.
struct exported_content {
    std::vector<std::string> rows;
    std::map<std::string, int> tables;
};

// Two registers filled in different orders must compare equal through this, so the rows pass
// through content_of and are not compared as the lines came.
exported_content export_of(const std::string& place, const std::string& dir) {
    const qor_run r = run_qor({"register", "export", "--register", place}, dir);
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<nlohmann::json> rows;
    exported_content e;
    std::istringstream s(r.out);
    for (std::string line; std::getline(s, line);) {
        rows.push_back(nlohmann::json::parse(line));
        ++e.tables[rows.back()["table"].get<std::string>()];
    }
    e.rows = content_of(rows);
    return e;
}

// Each test here runs once for each place_maker, so it must take its registers from place() and
// not assume a file.
class register_copy_command_test : public ::testing::TestWithParam<place_maker> {
  protected:
    std::string place(const std::string& name) { return places.next(GetParam(), dir, name); }
    place_sequence places;
    qor_run qor(const std::vector<std::string>& args) const { return run_qor(args, dir.path()); }
    scratch_dir dir;
};

// kind_of gives each instance its name, so a failing test tells which kind of place it ran on.
INSTANTIATE_TEST_SUITE_P(places, register_copy_command_test, ::testing::ValuesIn(place_makers()),
                         kind_of);

// a and b each hold 15 rows and share 2 images and 1 unit, hence 3 already there and 12 copied
// into b. The repeat finds 15. b now holds 15 + 12 = 27, so the way back copies the 12 that a
// lacks and finds its own 15, and its repeat finds 27.
TEST_P(register_copy_command_test, a_copy_both_ways_twice_says_what_it_added_then_nothing) {
    const std::string a = place("bench-a"), b = place("bench-b");
    record_bench(a, first_bench, 1714557296000);
    record_bench(b, second_bench, 1714560000000);
    struct copy_case {
        std::string from, to, line;
    };
    const copy_case cases[] = {
        {a, b, "2 images, 1 unit, 2 jobs, 7 operations copied (3 already there)"},
        {a, b, "0 images, 0 units, 0 jobs, 0 operations copied (15 already there)"},
        {b, a, "2 images, 1 unit, 2 jobs, 7 operations copied (15 already there)"},
        {b, a, "0 images, 0 units, 0 jobs, 0 operations copied (27 already there)"},
    };
    for (const copy_case& c : cases) {
        const qor_run r = qor({"register", "copy", c.from, c.to});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, c.from + " -> " + c.to + ": " + c.line + "\n");
    }
    const exported_content at_a = export_of(a, dir.path()), at_b = export_of(b, dir.path());
    // The same 27 rows by table: 6 + 3 + 4 + 14.
    EXPECT_EQ(at_a.tables, (std::map<std::string, int>{
                               {"images", 6}, {"units", 3}, {"jobs", 4}, {"operations", 14}}));
    EXPECT_EQ(at_b.tables, at_a.tables);
    EXPECT_EQ(at_b.rows, at_a.rows);
    for (const std::string& p : {a, b}) {
        const qor_run r = qor({"register", "check", "--register", p});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, p + ": ok, 6 images, 3 units, 4 jobs, 14 operations\n");
    }
}

TEST_P(register_copy_command_test, in_json_one_object_and_with_v_each_batch) {
    const std::string a = place("bench-a"), b = place("shop");
    record_bench(a, first_bench, 1714557296000);
    qor_run r = qor({"-v", "register", "copy", "--json", a, b});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    // Compared as parsed JSON, so the order of keys and the spacing do not matter. The place names
    // are pasted in unescaped and must hold no quote or backslash.
    EXPECT_EQ(
        j, nlohmann::json::parse(R"({"from": ")" + a + R"(", "to": ")" + b + R"(", "complete": true,
                     "copied": {"images": 4, "units": 2, "jobs": 2, "operations": 7},
                     "already_there": {"images": 0, "units": 0, "jobs": 0, "operations": 0}})"));
    // -v tells the progress on standard error, under the name of the register copied into, so
    // standard output stays one JSON object.
    EXPECT_NE(r.err.find("qor: " + b + ": operations: 7 copied so far, 0 already there\n"),
              std::string::npos)
        << r.err;
    r = qor({"register", "copy", a, b, "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(nlohmann::json::parse(r.out)["already_there"]["operations"], 7);
    EXPECT_EQ(r.err, "");
}

// new-shop is named but never recorded into, so the copy itself has to make the register.
TEST_P(register_copy_command_test, a_place_that_holds_no_register_is_made_one) {
    const std::string a = place("bench-a"), shop = place("new-shop");
    record_bench(a, first_bench, 1714557296000);
    const qor_run r = qor({"register", "copy", a, shop});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, a + " -> " + shop +
                         ": 4 images, 2 units, 2 jobs, 7 operations copied"
                         " (0 already there)\n");
    EXPECT_EQ(export_of(shop, dir.path()).rows, export_of(a, dir.path()).rows);
}

TEST_P(register_copy_command_test, what_cannot_be_copied_is_trouble_and_makes_nothing) {
    const std::string a = place("bench-a"), missing = place("missing"), shop = place("shop");
    record_bench(a, first_bench, 1714557296000);
    struct refused_case {
        std::vector<std::string> args;
        std::string err;    // how the message starts
        const char* words;  // in it
    };
    // shop is a good place, yet no case may leave a register there: an absent source or an option
    // that does not fit has to be found before TO is made.
    const refused_case cases[] = {
        {{"register", "copy", missing, shop}, "qor: " + missing + ": ", "no register"},
        {{"register", "copy", a, a},
         "qor: " + a + ": ",
         "the same register as %s; a register is not copied into itself\n"},
        {{"--register", a, "register", "copy", a, shop},
         "qor: register copy: ",
         "--register: the copy names its two registers, FROM and TO\n"},
        {{"register", "copy", "--no-register", a, shop},
         "qor: register copy: ",
         "--no-register: the copy names its two registers, FROM and TO\n"},
        {{"register", "copy", a},
         "qor: register copy: ",
         "TO is required\nRun 'qor register copy --help' for its usage.\n"},
        {{"register", "copy", a, ""}, "qor: register copy: ", "an empty name is no file name"},
    };
    for (const refused_case& c : cases) {
        const qor_run r = qor(c.args);
        EXPECT_EQ(r.status, 2) << testing::PrintToString(c.args);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
        EXPECT_NE(r.err.find(text_format(c.words, a.c_str())), std::string::npos) << r.err;
    }
    // Neither the missing register nor the one copied into was made.
    for (const std::string& p : {missing, shop}) {
        // check only reads, so asking it does not make the register whose absence it is to show.
        const qor_run r = qor({"register", "check", "--register", p});
        EXPECT_EQ(r.status, 2) << p;
        EXPECT_NE(r.err.find("no register"), std::string::npos) << r.err;
    }
}

// For what needs a real file to be seen: links, bytes, and SQL run on it directly. file() is one
// register and bench() a second beside it.
class register_copy_file_command_test : public register_fixture::register_test {
  protected:
    qor_run qor(const std::vector<std::string>& args) const { return run_qor(args, dir.path()); }
    std::string bench() const { return dir / "bench.sqlite"; }
};

TEST_F(register_copy_file_command_test, the_same_file_by_another_path_is_refused_untouched) {
    record_bench(file(), first_bench, 1714557296000);
    // Of an older schema, which any opening would bring up to date.
    ASSERT_EQ(schema_back_to(file(), 3), "");
    fs::create_symlink(file(), dir / "link.sqlite");
    // sub must exist, for the system looks it up before it follows the .. after it.
    fs::create_directory(dir / "sub");
    const std::string before = dir.read_text("register.sqlite");
    // The first two are relative and work because the program runs in the scratch directory; the
    // message repeats the name as it was given.
    for (const std::string& other :
         {std::string("register.sqlite"), std::string("./sub/../register.sqlite"),
          dir / "link.sqlite"}) {
        const qor_run r = qor({"register", "copy", file(), other});
        EXPECT_EQ(r.status, 2) << other;
        EXPECT_EQ(r.err, "qor: " + other + ": the same register as " + file() +
                             "; a register is not copied into itself\n");
    }
    // Equal bytes and a schema still at 3 show that the two names were found to be one file before
    // it was opened as a register, since opening would have raised the version.
    EXPECT_EQ(dir.read_text("register.sqlite"), before);
    EXPECT_EQ(sql_number(file(), "PRAGMA user_version"), 3);
}

TEST_F(register_copy_file_command_test, a_place_that_cannot_take_the_copy_is_trouble) {
    record_bench(bench(), first_bench, 1714557296000);
    std::ofstream(dir / "notes.sqlite") << "not a register but a note" << std::string(600, '.');
    fs::create_directory(dir / "folder");
    // plain is a file, so no directory sub can be made under it and the last case fails at
    // opening.
    std::ofstream(dir / "plain") << "x";
    struct refused_case {
        std::string to;
        const char* words;
    };
    const refused_case cases[] = {
        {dir / "notes.sqlite", "not a register"},
        {dir / "folder", "a directory, not a register"},
        {dir / "plain/sub/register.sqlite", "cannot be opened"},
    };
    for (const refused_case& c : cases) {
        const qor_run r = qor({"register", "copy", bench(), c.to});
        EXPECT_EQ(r.status, 2) << c.to;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("qor: " + c.to + ": ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.words), std::string::npos) << r.err;
    }
    // 25 characters of text and 600 dots: the note kept its length.
    EXPECT_EQ(dir.read_text("notes.sqlite").size(), 625u);
}

TEST_F(register_copy_file_command_test, a_copy_that_stops_says_what_it_had_copied) {
    record_bench(bench(), first_bench, 1714557296000);
    ASSERT_EQ(sql_on(bench(),
                     "PRAGMA foreign_keys = OFF; UPDATE operations SET unit_id = 42"
                     " WHERE id = 2"),
              "");
    const qor_run r = qor({"register", "copy", bench(), file()});
    // Stopping midway is status 2, and the line on standard output still tells what went in, since
    // those rows stay.
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "qor: " + bench() +
                         ": operation 2: its unit 42 is missing ('qor register check' names all"
                         " that is wrong with it); the batches copied before it stay\n");
    // The images, units and jobs went in; the operations' batch did not.
    EXPECT_EQ(r.out, bench() + " -> " + file() +
                         ": 4 images, 2 units, 2 jobs, 0 operations copied before the copy stopped"
                         " (0 already there)\n");
    // Counted in the file itself: both jobs stayed, but none of the 7 operations went in, though
    // only one was broken.
    EXPECT_EQ(sql_number(file(), "SELECT count(*) FROM jobs"), 2);
    EXPECT_EQ(sql_number(file(), "SELECT count(*) FROM operations"), 0);
    // The second run meets the same broken operation and stops again; in JSON that is told by
    // complete being false.
    const qor_run json = qor({"register", "copy", "--json", bench(), file()});
    EXPECT_EQ(json.status, 2);
    EXPECT_EQ(nlohmann::json::parse(json.out)["complete"], false);
}

}  // namespace
