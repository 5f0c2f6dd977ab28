// The register's commands through the real program: history, image,
// register check and register export, on registers the test records into
// through the register's own calls.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/run_qor.h"
#include "register/register_fixture.h"

namespace {

using namespace register_fixture;
namespace fs = std::filesystem;

// getline gives no empty last line after a closing newline, so the size is the number of rows
// printed, and empty output gives 0.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream s(text);
    for (std::string line; std::getline(s, line);) lines.push_back(line);
    return lines;
}

// Two units of City and one of Harbour, over two jobs.
class register_commands_test : public register_test {
  protected:
    // Leaves 3 units, 2 jobs, 4 operations and 3 images, the totals the check and export tests
    // count on: seed 0 is written to two units and seed 70 is both a backup and a before image,
    // yet each is held once. reg goes out of scope when SetUp returns, before a test runs the
    // program on the file.
    void SetUp() override {
        auto reg = open_to_record();
        ASSERT_TRUE(reg);
        const std::int64_t program = job(*reg, "program");
        std::int64_t t = 1714557296000;  // 2024-05-01T09:54:56Z
        // The images outlive the operations that point at them.
        const auto held = image_of(70), written = image_of(0);
        record(*reg, operation(program, t, "CAB-7", "City", held, "backup", "read"));
        register_operation write = operation(program, t + 1000, "CAB-7", "City", written);
        // before is a bare pointer into held, the image the backup has just read, so held must
        // live until record returns.
        write.before = held.data();
        record(*reg, write);
        record(*reg, operation(program, t + 2000, "CAB-4", "City", image_of(0), "write",
                               "verify mismatch"));
        const std::int64_t read = job(*reg, "read", {});
        // 86400000 ms is one day, so this operation falls on 2024-05-02T09:54:56Z, the second the
        // --since cases aim at.
        record(*reg, operation(read, t + 86400000, "CAB-1", "Harbour", image_of(11), "read",
                               "read"));
    }
    // The program works from the scratch directory, so a bare name such as x.rad in a test means a
    // file there.
    qor_run qor(const std::vector<std::string>& args) { return run_qor(args, dir.path()); }
    std::string sha(unsigned seed) {
        const auto image = image_of(seed);
        return register_sha256(image.data(), image.size());
    }
};

TEST_F(register_commands_test, history_is_a_table_newest_first) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"history", "--register", file()},
          std::vector<std::string>{"--register", file(), "history"},
          std::vector<std::string>{"--register=" + file(), "history"}}) {
        const qor_run r = qor(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const auto lines = lines_of(r.out);
        ASSERT_EQ(lines.size(), 5u) << r.out;
        EXPECT_EQ(lines[0].rfind("TIME ", 0), 0u);
        // The read came a day after the rest, so it is the first row under the header; the backup,
        // recorded first, is the last.
        EXPECT_NE(lines[1].find("read     read    /dev/ttyUSB0  Harbour     CAB-1       read"),
                  std::string::npos)
            << lines[1];
        EXPECT_NE(lines[1].find(sha(11).substr(0, 12)), std::string::npos);
        EXPECT_NE(lines[2].find("CAB-4       verify mismatch"), std::string::npos) << lines[2];
        EXPECT_NE(lines[3].find("write   /dev/ttyUSB0  City        CAB-7       verified"),
                  std::string::npos)
            << lines[3];
        EXPECT_NE(lines[4].find("backup"), std::string::npos);
    }
}

// Unit names add to each other, while --fleet narrows what they pick: CAB-7 and CAB-1 give 2 + 1 =
// 3 rows, but CAB-1 with City gives 0, since CAB-1 is in Harbour. --since includes its own second:
// 09:54:56 on 2 May still finds the read, 09:54:57 does not.
TEST_F(register_commands_test, history_takes_units_a_fleet_and_a_time) {
    struct filter_case {
        std::vector<std::string> args;
        // The lines expected on standard output; --json prints no header, so lines and operations
        // are the same number.
        std::size_t rows;
    };
    const filter_case cases[] = {
        {{"CAB-7"}, 2},
        {{"CAB-7", "CAB-1"}, 3},
        {{"--fleet", "City"}, 3},
        {{"CAB-1", "--fleet", "City"}, 0},
        {{"--since", "2024-05-02T09:54:56"}, 1},
        {{"--since", "2024-05-02T09:54:57"}, 0},
        {{"--since", "2030-01-01"}, 0},
    };
    // --since is read in local time; in another zone the cases that differ by one second would
    // miss the recorded UTC time.
    environment_guard utc({{"TZ", "UTC"}});
    for (const filter_case& c : cases) {
        std::vector<std::string> args = {"history", "--register", file(), "--json"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const qor_run r = qor(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(lines_of(r.out).size(), c.rows) << testing::PrintToString(c.args);
        // Finding nothing is no failure: the status stays 0 and the note goes to standard error,
        // which leaves the JSON output empty.
        if (c.rows == 0) {
            EXPECT_NE(r.err.find("no operations recorded"), std::string::npos);
        }
    }
}

// CAB-7 has a backup and a later write, and the newer comes first, so lines[0] carries seed 0 as
// its image and seed 70 as the one before it.
TEST_F(register_commands_test, history_in_json_lines_names_every_field) {
    const qor_run r = qor({"history", "CAB-7", "--json", "--register", file()});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), 2u);
    const auto j = nlohmann::json::parse(lines[0]);
    for (const char* key : {"time", "job", "command", "phase", "port", "device", "unit", "result",
                            "image_sha256", "address"})
        EXPECT_TRUE(j.contains(key)) << key;
    EXPECT_EQ(j["command"], "program");
    EXPECT_EQ(j["phase"], "write");
    EXPECT_EQ(j["unit"], "CAB-7");
    EXPECT_EQ(j["fleet"], "City");
    EXPECT_EQ(j["result"], "verified");
    EXPECT_EQ(j["image_sha256"], sha(0));
    EXPECT_EQ(j["before_sha256"], sha(70));
    EXPECT_TRUE(j["address"].is_null());
    EXPECT_EQ(j["time"].get<std::string>().size(), 29u);
}

// Each case leaves one way to the register: QOR_REGISTER names the file itself, XDG_DATA_HOME the
// directory above qor/register.sqlite, and HOME the one above .local/share/qor/register.sqlite.
// The first two point HOME at a path that is not there, so falling back to it would fail the case.
TEST_F(register_commands_test, the_register_is_found_through_the_environment) {
    const std::string data = dir / "data";
    fs::create_directories(data + "/qor");
    fs::copy_file(file(), data + "/qor/register.sqlite");
    struct place_case {
        const char* qor_register;
        const char* xdg;
        const char* home;
    };
    // The cases hold bare pointers from c_str(), so these strings must stay alive and unchanged
    // until the loop is done.
    const std::string at_file = file(), at_data = data, home = dir / "home";
    fs::create_directories(home + "/.local/share/qor");
    fs::copy_file(file(), home + "/.local/share/qor/register.sqlite");
    const place_case cases[] = {
        {at_file.c_str(), nullptr, "/nonexistent"},
        {nullptr, at_data.c_str(), "/nonexistent"},
        {nullptr, nullptr, home.c_str()},
    };
    for (const place_case& c : cases) {
        environment_guard env(
            {{"QOR_REGISTER", c.qor_register}, {"XDG_DATA_HOME", c.xdg}, {"HOME", c.home}});
        const qor_run r = qor({"history", "--json"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(lines_of(r.out).size(), 4u);
    }
}

TEST_F(register_commands_test, reading_a_register_that_is_not_there_makes_none) {
    const std::string home = dir / "home";
    environment_guard env({{"QOR_REGISTER", nullptr}, {"XDG_DATA_HOME", nullptr}, {"HOME", home.c_str()}});
    // abcdef is a well-formed prefix, six hex digits, so what stops image is the absent register
    // and not its argument.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"history"}, {"image", "abcdef", "-o", dir / "x.rad"},
          {"register", "check"}, {"register", "export"}}) {
        const qor_run r = qor(args);
        EXPECT_EQ(r.status, 2) << args[0];
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "qor: " + home + "/.local/share/qor/register.sqlite: no register here "
                         "(nothing has been recorded in it); name another with --register FILE\n");
    }
    // home was never made by the test, so its absence shows that neither the file nor a directory
    // on the way to it was created.
    EXPECT_FALSE(fs::exists(home));
    EXPECT_FALSE(fs::exists(dir / "x.rad"));
}

TEST_F(register_commands_test, what_cannot_be_read_is_trouble_told) {
    std::ofstream(dir / "junk.sqlite") << "not a database at all, but a note of 600 bytes"
                                       << std::string(600, '.');
    // Kept to show at the end that trying to open the file as a register changed nothing in it.
    const std::string junk_before = dir.read_text("junk.sqlite");
    struct refused_case {
        std::vector<std::string> args;
        // nullptr means that only the status and the empty output are checked. $DIR stands for the
        // scratch directory, whose path is known only at run time.
        const char* err;
    };
    const refused_case cases[] = {
        {{"--no-register", "history"},
         "qor: history: --no-register: this command reads the shop register\n"},
        {{"--register", file(), "--no-register", "history"},
         "qor: history: --register and --no-register: give one or the other\n"},
        {{"history", "--register", file(), "--since", "May"},
         "qor: --since: 'May' is no date; give YYYY-MM-DD or YYYY-MM-DDTHH:MM[:SS], in local "
         "time\n"},
        {{"history", "--register", dir / "junk.sqlite"},
         "qor: $DIR/junk.sqlite: not a register (file is not a database); name another with "
         "--register FILE\n"},
        {{"register", "--register", file()},
         "qor: register: a command is needed: 'check' 'export' 'copy'\n"
         "Run 'qor register --help' for its usage.\n"},
        {{"history", "--register", ""}, nullptr},
    };
    for (const refused_case& c : cases) {
        const qor_run r = qor(c.args);
        EXPECT_EQ(r.status, 2) << testing::PrintToString(c.args);
        EXPECT_EQ(r.out, "");
        if (c.err != nullptr) {
            std::string expected = c.err;
            if (const auto at = expected.find("$DIR"); at != std::string::npos)
                expected.replace(at, 4, dir.path());
            EXPECT_EQ(r.err, expected);
        }
    }
    EXPECT_EQ(dir.read_text("junk.sqlite"), junk_before);
}

// Eight digits are enough to pick seed 70 among three images. With -o the bytes go to a file;
// without it they go to standard output raw, with no newline added, since the whole text is
// compared.
TEST_F(register_commands_test, an_image_comes_back_by_a_prefix_of_its_hash) {
    const qor_run r = qor({"image", sha(70).substr(0, 8), "-o", "cab-7.rad", "--register", file()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.read("cab-7.rad"), image_of(70));
    // Upper-case digits, to standard output.
    std::string upper = sha(11).substr(0, 10);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const qor_run piped = qor({"--register", file(), "image", upper});
    ASSERT_EQ(piped.status, 0) << piped.err;
    const auto eleven = image_of(11);
    EXPECT_EQ(piped.out, std::string(eleven.begin(), eleven.end()));
}

// A prefix of the wrong form is status 2: abcde has 5 digits where 6 are the least, and abcdeg has
// a g. Twelve zeros are well formed but match none of the recorded hashes, which is status 1. In
// neither case may the output file appear.
TEST_F(register_commands_test, an_image_prefix_that_picks_no_one_image_is_refused) {
    struct prefix_case {
        const char* prefix;
        int status;
        const char* err;
    };
    const prefix_case cases[] = {
        {"abcde", 2, "qor: image: 'abcde' is no hash prefix: give 6 to 64 hex digits\n"},
        {"abcdeg", 2, "qor: image: 'abcdeg' is no hash prefix: hex digits only\n"},
        {"000000000000", 1, "qor: 000000000000: no image in $FILE starts with it\n"},
    };
    for (const prefix_case& c : cases) {
        const qor_run r = qor({"image", c.prefix, "-o", "x.rad", "--register", file()});
        EXPECT_EQ(r.status, c.status) << c.prefix;
        std::string expected = c.err;
        if (const auto at = expected.find("$FILE"); at != std::string::npos)
            expected.replace(at, 5, file());
        EXPECT_EQ(r.err, expected);
        EXPECT_FALSE(fs::exists(dir / "x.rad"));
    }
}

TEST_F(register_commands_test, an_ambiguous_prefix_names_the_images_it_could_be) {
    // Images enough that two share their first six digits.
    std::map<std::string, unsigned> seen;
    std::string shared;
    std::vector<unsigned> seeds;
    // Six hex digits allow 16^6 = 16777216 prefixes, so a repeat is likely after some thousands of
    // seeds rather than millions. Starting at 100 keeps clear of seeds 0, 11 and 70 from SetUp.
    for (unsigned seed = 100; shared.empty(); ++seed) {
        const std::string prefix = sha(seed).substr(0, 6);
        // emplace leaves an existing entry alone and returns it, so at->second is the earlier seed
        // with this prefix.
        const auto [at, fresh] = seen.emplace(prefix, seed);
        if (!fresh) {
            shared = prefix;
            seeds = {at->second, seed};
        }
    }
    {
        // The inner block ends the recording before the program opens the same file.
        auto reg = open_to_record();
        ASSERT_TRUE(reg);
        const std::int64_t j = job(*reg);
        for (unsigned seed : seeds) record(*reg, operation(j, 5, "CAB-9", "City", image_of(seed)));
    }
    const qor_run r = qor({"image", shared, "-o", "x.rad", "--register", file()});
    EXPECT_EQ(r.status, 2);
    std::vector<std::string> hashes = {sha(seeds[0]), sha(seeds[1])};
    // The message lists hashes in ascending order, whereas the seeds come in the order they were
    // tried.
    std::sort(hashes.begin(), hashes.end());
    EXPECT_EQ(r.err, "qor: " + shared + ": ambiguous: 2 images start with it; give more digits\n" +
                         "qor: " + shared + ": could be " + hashes[0] + "\n" + "qor: " + shared +
                         ": could be " + hashes[1] + "\n");
    EXPECT_FALSE(fs::exists(dir / "x.rad"));
}

TEST_F(register_commands_test, register_check_says_ok_or_names_each_problem) {
    const qor_run good = qor({"register", "check", "--register", file()});
    EXPECT_EQ(good.status, 0) << good.err;
    EXPECT_EQ(good.out, file() + ": ok, 3 images, 3 units, 2 jobs, 4 operations\n");
    // Shortens one image by a byte and leaves its sha256 as it was. The check reports the length
    // alone, so the total is 1 and the hash that no longer fits is not counted as well. Problems
    // found give status 1, while a register that cannot be read gives 2.
    ASSERT_EQ(sql_on(file(), "UPDATE images SET bytes = zeroblob(2047) WHERE sha256 = '" + sha(11) +
                                 "'"),
              "");
    const qor_run bad = qor({"register", "check", "--register", file()});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.out, file() + ": bad, 1 problems\n");
    EXPECT_EQ(bad.err, "qor: " + file() + ": image " + sha(11) + ": 2047 bytes, not 2048\n");
}

TEST_F(register_commands_test, register_export_gives_every_row_as_json_lines) {
    for (const char* json : {"", "--json"}) {
        std::vector<std::string> args = {"register", "export", "--register", file()};
        if (*json) args.push_back(json);
        const qor_run r = qor(args);
        ASSERT_EQ(r.status, 0) << r.err;
        std::map<std::string, int> rows;
        std::vector<std::string> order;
        for (const std::string& line : lines_of(r.out)) {
            const auto j = nlohmann::json::parse(line);
            const std::string table = j["table"];
            // A name is added only when the table changes, so rows of one table split by another's
            // would list it twice and fail the comparison below.
            if (order.empty() || order.back() != table) order.push_back(table);
            ++rows[table];
            if (table == "images") {
                const std::string hex = j["bytes"];
                ASSERT_EQ(hex.size(), 4096u);
                std::vector<unsigned char> bytes;
                for (std::size_t i = 0; i < hex.size(); i += 2)
                    bytes.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
                // Hashing the decoded bytes proves that the export carries the image whole, not
                // just a text of the right length.
                EXPECT_EQ(register_sha256(bytes.data(), bytes.size()), j["sha256"]);
            }
            if (table == "operations") {
                EXPECT_TRUE(j.contains("after_sha256"));
            }
        }
        EXPECT_EQ(order, (std::vector<std::string>{"images", "units", "jobs", "operations"}));
        EXPECT_EQ(rows["images"], 3);
        EXPECT_EQ(rows["units"], 3);
        EXPECT_EQ(rows["jobs"], 2);
        EXPECT_EQ(rows["operations"], 4);
    }
}

}  // namespace
