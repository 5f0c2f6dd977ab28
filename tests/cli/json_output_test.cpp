// --json on check, diff and ports as the real program writes it: parsed,
// each verdict, difference and port checked, the statuses those of the
// lines; and the examples of formats.md against real output.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli/file_commands_fixture.h"
#include "cli/radio_ports.h"

namespace {

using namespace file_commands;
using json = nlohmann::json;

// Both steps use the same text: accept() tests it without throwing, so output that is no JSON
// fails with the text itself in the message. The caller then gets a null value, since a function
// that returns a value can only use the non-fatal ADD_FAILURE.
json parsed(const qor_run& r) {
    if (!json::accept(r.out)) {
        ADD_FAILURE() << "standard output is no JSON document: " << r.out;
        return json();
    }
    return json::parse(r.out);
}

// Each row runs twice, plain and with --json. Status and standard error must agree between the
// two, so --json may change standard output and nothing else.
TEST_F(file_commands_test, CheckJsonGivesEachVerdictAndItsReasons) {
    dir.write("good.rad", mixed_image());
    dir.write("short.rad", bytes(1024, 0xFF));
    dir.write("full.rad", unsaveable_image());
    struct row {
        const char* file;
        int status;
        const char* verdict;
        const char* reason;  // the start of the one reason; null: none
        // True where the counts, "channels" among them, must be present. A file that could not be
        // taken as data has no such key at all, rather than a zero.
        bool counts;
    };
    // An empty reason is not the same as null: null demands an empty list, while "" demands
    // exactly one reason and accepts any wording, as a prefix of length 0 matches everything.
    const row rows[] = {
        {"../good.rad", 0, "ok", nullptr, true},
        {"../full.rad", 0, "warning", "", true},
        {"../short.rad", 1, "bad", "not a data file (1024 bytes, a data file has 2048)", false},
        {"../missing.rad", 2, "unreadable", "cannot open: No such file or directory", false},
    };
    for (const row& r : rows) {
        const qor_run text = qor({"check", r.file});
        const qor_run got = qor({"check", "--json", r.file});
        EXPECT_EQ(got.status, text.status) << r.file;
        EXPECT_EQ(got.status, r.status) << r.file;
        EXPECT_EQ(got.err, text.err) << r.file;  // the messages stay as they are
        const json j = parsed(got);
        // Fatal, because the next line indexes element 0.
        ASSERT_EQ(j["files"].size(), 1u) << r.file;
        const json& f = j["files"][0];
        EXPECT_EQ(f["file"], r.file);
        EXPECT_EQ(f["verdict"], r.verdict) << r.file;
        if (r.reason) {
            ASSERT_EQ(f["reasons"].size(), 1u) << r.file;
            EXPECT_EQ(f["reasons"][0].get<std::string>().substr(0, std::string(r.reason).size()),
                      r.reason)
                << r.file;
            // Standard error told the same reason.
            EXPECT_NE(got.err.find(f["reasons"][0].get<std::string>()), std::string::npos)
                << got.err;
        } else {
            EXPECT_TRUE(f["reasons"].empty()) << r.file;
        }
        EXPECT_EQ(f.contains("channels"), r.counts) << r.file;
    }
    // Several files: one document, in the order given, the worst status.
    const qor_run all = qor({"check", "--json", "../good.rad", "../short.rad", "../good.rad"});
    // The bad file stands between two good ones, so a status taken from the first or the last file
    // alone would give 0 and fail here.
    EXPECT_EQ(all.status, 1);
    const json j = parsed(all);
    ASSERT_EQ(j["files"].size(), 3u);
    // The whole object is compared, so an extra or missing key fails too. The 3 channels are the 2
    // conventional and the 1 trunked.
    EXPECT_EQ(j["files"][0], json::parse(R"({"file": "../good.rad", "verdict": "ok", "reasons": [],
                              "channels": 3, "conventional": 2, "trunked": 1, "systems": 2,
                              "bytes_used": 384, "bytes": 2048})"));
    EXPECT_EQ(j["files"][1]["verdict"], "bad");
    // A file named twice is reported twice, not merged.
    EXPECT_EQ(j["files"][2], j["files"][0]);
    EXPECT_TRUE(left_in_run().empty());
}

TEST_F(file_commands_test, DiffJsonGivesEachDifferenceWithItsFieldAndAddress) {
    const bytes a = mixed_image();
    dir.write("a.rad", a);
    dir.write("copy.rad", a);
    // One byte changes, 06 to 05 at address 2, which the report shows as the field going from 60
    // to 50.
    dir.write("timer.rad", with(a, 2, 0x05));
    dir.write("fixed.rad", with(a, 0, 0xC4));
    struct row {
        std::vector<std::string> args;
        int status;
        json expected;
    };
    // Whole documents again, in which key order does not matter. "bytes" is there only when
    // --bytes is given, which may stand before or after the file names, and "first_address" is
    // null when nothing differs.
    const row rows[] = {
        {{"../a.rad", "../copy.rad"},
         0,
         json::parse(R"({"a": "../a.rad", "b": "../copy.rad", "same": true, "differences": [],
                         "bytes_differ": 0, "first_address": null})")},
        {{"../a.rad", "../timer.rad"},
         1,
         json::parse(R"({"a": "../a.rad", "b": "../timer.rad", "same": false,
                         "differences": [{"field": "Time out timer", "a": "60", "b": "50",
                                          "address": "0x0002"}],
                         "bytes_differ": 1, "first_address": "0x0002"})")},
        {{"--bytes", "../a.rad", "../timer.rad"},
         1,
         json::parse(R"({"a": "../a.rad", "b": "../timer.rad", "same": false,
                         "differences": [{"field": "Time out timer", "a": "60", "b": "50",
                                          "address": "0x0002"}],
                         "bytes_differ": 1, "first_address": "0x0002",
                         "bytes": [{"address": "0x0002", "a": "06", "b": "05",
                                    "meaning": "Time out timer"}]})")},
        // A byte that is no field: no difference in the report's terms.
        {{"../a.rad", "../fixed.rad", "--bytes"},
         1,
         json::parse(R"({"a": "../a.rad", "b": "../fixed.rad", "same": false,
                         "differences": [], "bytes_differ": 1, "first_address": "0x0000",
                         "bytes": [{"address": "0x0000", "a": "C5", "b": "C4",
                                    "meaning": "header, fixed byte"}]})")},
    };
    for (const row& r : rows) {
        std::vector<std::string> args{"diff", "--json"};
        args.insert(args.end(), r.args.begin(), r.args.end());
        const qor_run got = qor(args);
        EXPECT_EQ(got.status, r.status) << r.args[1];
        // Status 1 here means the files differ, which is a result and not an error, so standard
        // error stays empty.
        EXPECT_EQ(got.err, "") << r.args[1];
        EXPECT_EQ(parsed(got), r.expected) << r.args[1];
    }
    // A file that cannot be compared: trouble, and nothing on standard output.
    const qor_run missing = qor({"diff", "--json", "../a.rad", "../missing.rad"});
    EXPECT_EQ(missing.status, 2);
    // Checked as plain text, since parsed() would count empty output as a failure.
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "qor: ../missing.rad: cannot open: No such file or directory\n");
}

TEST(ports_json, EachPortWithItsNamesAndState) {
    // Made-up entries fix what a real machine would leave open: one free port without a by-id
    // link, and one held port with two COM names.
    const std::vector<port_entry> ports = {
        {"/dev/ttyS0", {"COM1"}, {}, "free"},
        {"/dev/ttyUSB0", {"COM3", "COM4"}, {"/dev/serial/by-id/usb-X"}, "held by process 7 (x)"},
    };
    // The raw string needs its own delimiter j because "(x)" followed by a quote would end a plain
    // one. "free" is true only for the state "free".
    EXPECT_EQ(json::parse(ports_json(ports)), json::parse(R"j({"ports": [
                  {"device": "/dev/ttyS0", "com": ["COM1"], "by_id": [], "state": "free",
                   "free": true},
                  {"device": "/dev/ttyUSB0", "com": ["COM3", "COM4"],
                   "by_id": ["/dev/serial/by-id/usb-X"], "state": "held by process 7 (x)",
                   "free": false}]})j"));
    // The program's own listing: the table's ports, each with every key.
    scratch_dir dir;
    const qor_run table = run_qor({"ports"}, dir.path());
    const qor_run got = run_qor({"ports", "--json"}, dir.path());
    EXPECT_EQ(got.status, 0) << got.err;
    const json j = parsed(got);
    // The table has one line more than it has ports, its heading: two ports make three lines, and
    // no ports must still make one.
    std::size_t rows = 0;
    for (char c : table.out) rows += c == '\n';
    ASSERT_EQ(j["ports"].size() + 1, rows) << table.out;
    for (const json& p : j["ports"]) {
        for (const char* key : {"device", "com", "by_id", "state", "free"})
            EXPECT_TRUE(p.contains(key)) << key;
        EXPECT_NE(table.out.find(p["device"].get<std::string>()), std::string::npos);
    }
}

// formats.md's examples of check and diff are what the program writes for
// the files the text says they were made from; those of ports and the
// radio commands depend on the machine and the radio.
TEST_F(file_commands_test, TheFormatsExamplesAreRealOutput) {
    const std::string source = QOR_TEST_DATA_DIR "/..";
    std::ifstream doc(source + "/docs/formats.md");
    ASSERT_TRUE(doc.is_open());
    std::stringstream whole;
    whole << doc.rdbuf();
    const std::string text = whole.str();
    const std::string examples = source + "/examples/";

    std::ifstream plan_in(examples + "fleet-plan.csv");
    std::stringstream plan;
    plan << plan_in.rdbuf();
    std::string moved = plan.str();
    // The leading newline ties the match to the start of a line, so a channel 11 could not match.
    const std::string channel_1 = "\n1,C,453.2125,";
    // Also catches a plan that could not be opened, as its text would be empty; replace() would
    // throw on npos.
    ASSERT_NE(moved.find(channel_1), std::string::npos);
    moved.replace(moved.find(channel_1), channel_1.size(), "\n1,C,453.2250,");
    dir.write("moved.csv", moved);
    const std::string systems = examples + "fleet-systems.csv";
    ASSERT_EQ(qor({"import", examples + "fleet-plan.csv", "--systems", systems, "-o", "fleet.rad"})
                  .status,
              0);
    ASSERT_EQ(qor({"import", "../moved.csv", "--systems", systems, "-o", "moved.rad"}).status, 0);

    // Each block that starts "$ qor check --json" or "$ qor diff --json".
    int checked = 0;
    for (std::size_t at = text.find("\n$ qor "); at != std::string::npos;
         at = text.find("\n$ qor ", at + 1)) {
        const std::size_t line_end = text.find('\n', at + 1);
        // The search starts at the command line's own newline, so a command that shows no output
        // still finds its closing fence.
        const std::size_t block_end = text.find("\n```", line_end);
        ASSERT_NE(block_end, std::string::npos);
        std::istringstream words(text.substr(at + 7, line_end - at - 7));  // past "\n$ qor "
        std::vector<std::string> args;
        for (std::string w; words >> w;) args.push_back(w);
        // The first word alone decides, whatever options follow.
        if (args.empty() || (args[0] != "check" && args[0] != "diff")) continue;
        // The count takes in the newline before the fence, which the program writes too: with
        // line_end 20 and block_end 50, characters 21 to 50 are taken.
        const std::string shown = text.substr(line_end + 1, block_end - line_end);
        const qor_run got = qor(args);
        EXPECT_EQ(got.err, "") << args[0];
        EXPECT_EQ(got.out, shown) << args[0];
        ++checked;
    }
    // Without this count the test would pass when no example was found. Adding or removing a check
    // or diff example means changing it.
    EXPECT_EQ(checked, 2);
}

}  // namespace
