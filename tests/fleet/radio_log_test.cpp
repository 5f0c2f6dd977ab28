/*
 * Checks the log of radio jobs from the hash and time that go into an entry, through the JSON line
 * made of it, to the file the line is appended to. The line is tested on its own first, with a
 * full entry and a sparse one. The file tests then open a log, append entries and read the file
 * back, since what counts is the text left on disk. Opening and appending return 0 on success and
 * another value on failure; a write beyond the size limit gives EFBIG.
 */
#include "fleet/radio_log.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>

#include "support/scratch_dir.h"

namespace {

TEST(RadioLog, Sha256OfKnownTexts) {
    const std::string abc = "abc";
    EXPECT_EQ(sha256_hex(reinterpret_cast<const unsigned char*>(abc.data()), abc.size()),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // A null pointer is allowed when the length is zero, and gives the digest of empty input.
    EXPECT_EQ(sha256_hex(nullptr, 0),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(RadioLog, TimeIsLocalIsoWithOffset) {
    // Only the shape is checked, as clock and zone are the machine's own. The offset must be
    // numeric with a colon, so a time ending in Z does not pass, and the milliseconds always have
    // three digits.
    const std::regex iso(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d)");
    EXPECT_TRUE(std::regex_match(log_time_now(), iso)) << log_time_now();
}

// A mismatch line carries everything a dealer looks for afterwards, and a
// port name that is not UTF-8 still gives a line of JSON.
TEST(RadioLog, LinesAreOneJsonObjectEach) {
    radio_log_entry e;
    e.time = "2024-05-01T12:34:56.789+02:00";
    e.command = "program";
    e.port = "COM3";
    e.device = "/dev/ttyUSB0";
    e.unit = "101";
    e.round = 2;
    e.file = "fleet.rad";
    e.sha256 = std::string(64, 'a');
    e.bytes_sent = 48;
    // The extra digits are there to be rounded away: 136.25049 must come back as 136.25.
    e.duration_s = 136.25049;
    e.write_s = 14.3;
    e.verify_s = 121.9;
    e.result = radio_result::verify_mismatch;
    e.phase = "verify";
    e.mismatch_address = 0x45;
    const std::string line = radio_log_line(e);
    ASSERT_EQ(line.back(), '\n');
    // The one newline is the last character, so a reader can take the log line by line.
    EXPECT_EQ(line.find('\n'), line.size() - 1);
    const auto j = nlohmann::json::parse(line);
    EXPECT_EQ(j["port"], "COM3");
    EXPECT_EQ(j["device"], "/dev/ttyUSB0");
    EXPECT_EQ(j["unit"], "101");
    EXPECT_EQ(j["round"], 2);
    EXPECT_EQ(j["bytes_sent"], 48);
    EXPECT_DOUBLE_EQ(j["duration_s"].get<double>(), 136.25);
    EXPECT_EQ(j["result"], "verify mismatch");
    EXPECT_EQ(j["address"], "0x0045");
    // A duration that was not set is left out of the object, whereas the unset unit below is
    // written as null.
    EXPECT_FALSE(j.contains("backup_s"));

    radio_log_entry odd;
    // The byte FF cannot occur in UTF-8, and the JSON library by default throws on such a string
    // when writing it. The line must carry U+FFFD in its place, the bytes EF BF BD.
    odd.port = "/dev/tty\xff";
    odd.result = radio_result::cancelled;
    const auto k = nlohmann::json::parse(radio_log_line(odd));
    EXPECT_EQ(k["result"], "cancelled");
    EXPECT_TRUE(k["unit"].is_null());
    EXPECT_EQ(k["port"], "/dev/tty\xEF\xBF\xBD");
}

TEST(RadioLog, AppendsAndKeepsWhatWasThere) {
    scratch_dir dir;
    dir.write("radios.log", std::string("{\"old\":1}\n"));
    {
        // The block ends the log's life before the file is read back.
        radio_log log;
        ASSERT_EQ(log.open(dir / "radios.log"), 0);
        radio_log_entry e;
        e.port = "COM1";
        ASSERT_EQ(log.append(e), 0);
        e.port = "COM2";
        e.result = radio_result::no_answer;
        ASSERT_EQ(log.append(e), 0);
    }
    std::istringstream lines(dir.read_text("radios.log"));
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "{\"old\":1}");
    std::getline(lines, line);
    // The first entry never set a result, so this also fixes the default as verified.
    EXPECT_EQ(nlohmann::json::parse(line)["result"], "verified");
    std::getline(lines, line);
    EXPECT_EQ(nlohmann::json::parse(line)["result"], "no answer");
    // Exactly three lines: the old one and the two appended.
    EXPECT_FALSE(std::getline(lines, line));

    // A directory cannot be opened for writing, so opening must report failure.
    radio_log dir_log;
    EXPECT_NE(dir_log.open(dir.path()), 0);
}

// A disk that fills up part-way through a line (a file size limit stands
// in for it): the append fails, the part that went in is taken back, and
// the next append, once there is room, is a whole line of its own.
TEST(RadioLog, AFailedAppendLeavesNoTornLine) {
    scratch_dir dir;
    const std::string old_lines = "{\"old\":1}\n";
    dir.write("radios.log", old_lines);
    const std::string path = dir / "radios.log";
    // The limit is process-wide, so the appends run in a child.
    auto append_past_the_limit = [&] {
        // By default this signal kills the process at the limit. Ignored, it lets the write fail
        // with EFBIG, which is what the append has to handle.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        const rlim_t unlimited = limit.rlim_cur;
        // The old line is 10 bytes, so the limit is 30: the first 20 bytes of the new line fit and
        // the rest does not. Only the soft limit is lowered, so it can be raised again below
        // without special rights.
        limit.rlim_cur = old_lines.size() + 20;
        // Each step exits with its own code, so the status of a failed run tells which step went
        // wrong.
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) std::exit(2);
        radio_log log;
        if (log.open(path) != 0) std::exit(3);
        radio_log_entry e;
        e.port = "COM1";
        e.result = radio_result::no_answer;
        if (log.append(e) != EFBIG) std::exit(4);
        limit.rlim_cur = unlimited;
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) std::exit(5);
        e.port = "COM2";
        e.result = radio_result::verified;
        std::exit(log.append(e) == 0 ? 0 : 6);
    };
    // The child's memory is lost when it exits but the file remains, so the parent checks the
    // result on disk.
    EXPECT_EXIT(append_past_the_limit(), testing::ExitedWithCode(0), "");
    const std::string text = dir.read_text("radios.log");
    ASSERT_EQ(text.substr(0, old_lines.size()), old_lines);
    const std::string added = text.substr(old_lines.size());
    ASSERT_FALSE(added.empty());
    // A fragment left by the failed append would stand in front of the second line and make it
    // unreadable as JSON.
    EXPECT_EQ(added.find('\n'), added.size() - 1) << added;
    const auto j = nlohmann::json::parse(added);
    EXPECT_EQ(j["port"], "COM2");
    EXPECT_EQ(j["result"], "verified");
}

}  // namespace
