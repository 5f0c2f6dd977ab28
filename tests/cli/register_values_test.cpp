// Names that would break SQL pasted together from text (quotes,
// semicolons, backslashes, comments, placeholders of either dialect) are
// stored and read back as given, through the register's calls and the
// program's history and export; the same cases run on the file and, in
// the server's test binary, on the server.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/run_qor.h"
#include "register/register_fixture.h"
#include "support/json_lines.h"

namespace {

using namespace register_fixture;

// Each would change what a statement does were it pasted into the SQL.
const char* const hostile_names[] = {
    "O'Brien",
    "it''s",
    "A; DROP TABLE units; --",
    "'); DELETE FROM operations; --",
    "back\\slash\\",
    "$1",
    "?",
    "? OR 1=1",
    "\"quoted\"",
    "semi;colon",
    "/* comment */",
    "%_ like",
};

class register_values_test : public register_test {};

TEST_F(register_values_test, hostile_unit_and_fleet_names_are_kept_as_given) {
    const std::string fleet = "Fleet 'X'; $2 ? \\";
    const std::string line = "qor program fleet.rad --fleet \"" + fleet + "\" --only '$1,?'";
    {
        auto reg = open_to_record();
        ASSERT_TRUE(reg);
        register_job_start start;
        start.command = "program";
        start.command_line = line;
        std::int64_t j = 0;
        std::string why;
        ASSERT_EQ(reg->begin_job(start, j, why), register_status::ok) << why;
        std::int64_t t = 1000;
        for (const char* name : hostile_names) {
            record(*reg, operation(j, t, name, fleet, image_of(static_cast<unsigned>(t))));
            // The same name in a plain fleet, which no filter may mix in.
            record(*reg, operation(j, t + 1, name, "Plain", image_of(static_cast<unsigned>(t))));
            t += 10;
        }
        std::vector<register_unit> units;
        ASSERT_EQ(reg->fleet_units(fleet, units, why), register_status::ok) << why;
        std::set<std::string> names;
        for (const register_unit& u : units) names.insert(u.name);
        EXPECT_EQ(names, std::set<std::string>(std::begin(hostile_names), std::end(hostile_names)));
    }

    for (const char* name : hostile_names) {
        const qor_run r = run_qor({"--register", file(), "history", "--json", "--fleet", fleet, name},
                                  dir.path());
        ASSERT_EQ(r.status, 0) << name << ": " << r.err;
        const std::vector<nlohmann::json> rows = json_lines(r.out);
        ASSERT_EQ(rows.size(), 1u) << name << ": " << r.out;
        EXPECT_EQ(rows[0]["unit"], name);
        EXPECT_EQ(rows[0]["fleet"], fleet);
    }

    const qor_run all = run_qor({"--register", file(), "register", "export"}, dir.path());
    ASSERT_EQ(all.status, 0) << all.err;
    std::size_t units = 0, operations = 0;
    for (const nlohmann::json& row : json_lines(all.out)) {
        if (row["table"] == "jobs") {
            EXPECT_EQ(row["command_line"], line);
        }
        units += row["table"] == "units";
        operations += row["table"] == "operations";
    }
    EXPECT_EQ(units, 2 * std::size(hostile_names));
    EXPECT_EQ(operations, 2 * std::size(hostile_names));
}

}  // namespace
