// What `qor history` writes, character for character, for rows that try
// its formatting: a name that is not UTF-8, quotes, a backslash and control
// characters, texts wider than their columns, an empty port, no unit, no
// image after, a time before 1970, two rows of one time (the later id
// first), the hour a time zone moves its clocks, and what a damaged
// register holds: an operation whose job is gone (left out) and one whose
// unit is gone (no fleet, no unit).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "cli/run_qor.h"
#include "platform/text_format.h"
#include "register/register_fixture.h"

namespace {

using namespace register_fixture;

// The literal is raw, so the backslash in unit 2 and the tab in unit 3 reach SQL as they stand; a
// closing parenthesis followed by a double quote inside a row would end it early. CAST of a blob
// to TEXT takes the bytes unchecked, which is how a lone FF byte gets into a fleet name, and
// char(1) adds a control character without putting one in this source. Operation 6 names job 999
// and operation 7 names unit 77, which no INSERT here makes. Operations 2 and 3 share one time, so
// only their ids can order them.
constexpr const char* rows_sql = R"(
INSERT INTO jobs (id, command, command_line, operator, host, started_ms) VALUES
 (1, 'program', 'qor program', 'tech', 'bench', 0),
 (7, 'read', 'qor read', 'tech', 'bench', 0),
 (12345, 'restore', 'qor restore', 'tech', 'bench', 0);
INSERT INTO units (id, fleet, name, ltr_ids) VALUES
 (1, 'City', 'CAB-7', '101'),
 (2, CAST(X'46FF6C2074C3A46D' AS TEXT), 'a "quoted"\ unit longer than eleven', '102'),
 (3, 'Harbour', 'TAB	and' || char(1), '103');
INSERT INTO operations (id, job_id, time_ms, port, device, unit_id, phase, before_sha256,
 after_sha256, result, duration_ms, address) VALUES
 (1, 1, 1711846799999, '/dev/ttyUSB0', '/dev/ttyUSB0', 1, 'write', NULL,
  '0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef', 'verified', 24000, NULL),
 (2, 1, 1711846800000, '/dev/ttyUSB1', '/dev/ttyUSB1', 1, 'verify',
  '0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef', NULL, 'verify mismatch',
  1234, 418),
 (3, 12345, 1711846800000, 'ttyUSB2', '/dev/ttyUSB2', 2, 'backup', NULL,
  'fedcba9876543210fedcba9876543210fedcba9876543210fedcba9876543210', 'read', 999, NULL),
 (4, 7, -1500, '', '', NULL, 'read', NULL, NULL, 'read', 0, 65535),
 (5, 7, 1700000000123, '/dev/serial/by-id/usb-FTDI_long', '/dev/ttyS0', 3, 'read',
  'fedcba9876543210fedcba9876543210fedcba9876543210fedcba9876543210',
  '00000000000000000000000000000000000000000000000000000000000000ff',
  'a result longer than eighteen', 1, 0),
 (6, 999, 1711846800500, '/dev/ttyUSB3', '/dev/ttyUSB3', 1, 'write', NULL, NULL, 'verified', 5,
  NULL),
 (7, 1, 1711846800600, '/dev/ttyUSB4', '/dev/ttyUSB4', 77, 'write', NULL, NULL, 'verified', 5,
  NULL);
)";

// Fills the register with rows_sql before the test body runs, so the expected texts can rely on
// exact ids, times and hashes. A change to any listed row has to be carried into all six expected
// texts below.
class register_history_output_test : public register_test {
  protected:
    // A fatal failure in here makes gtest skip the test body, so the program is not run on a
    // register that was not filled.
    void SetUp() override {
        // Opening comes first because rows_sql holds only INSERT statements: the tables must be
        // there already. The opened register is not kept, since the rows go in through plain SQL.
        ASSERT_TRUE(open_to_record());
        // The rows bypass the register's own calls, which lets the test store a job id and a unit
        // id that lead nowhere, a negative time and bytes that are not UTF-8.
        ASSERT_EQ(sql_on(file(), rows_sql), "");
    }
    // Runs the program with the test's directory as its working directory; the arguments still
    // have to name the register file.
    qor_run qor(const std::vector<std::string>& args) { return run_qor(args, dir.path()); }
};

// Compares the whole output for three zones, each as a table and as JSON lines, so order, padding
// and line ends are all fixed. Rows come newest first: operations 7, 3, 2, 1, 5, 4. Operation 6,
// at 500 ms past the hour, would stand between 7 and 3 if it were not left out for its missing
// job.
TEST_F(register_history_output_test, every_character_of_the_table_and_the_json_lines) {
    // The image shown is the one after the operation, or the one before it when there is none
    // after: operation 2 has only a before hash and shows 0123456789ab, while operation 5 has both
    // and shows the after hash, whose first twelve digits are zeros. Addresses are four
    // hexadecimal digits, so 418 becomes 0x01A2. Address 0 is a real address and prints as 0x0000;
    // only a NULL one is left blank in the table, with no spaces trailing after the image, and
    // null in JSON.
    struct output_case {
        // A POSIX zone rule, in which the sign counts hours west of Greenwich: IST-5:30 is +05:30.
        // In the CET rule the clocks go from 02:00 to 03:00 on the last Sunday of March, which in
        // 2024 is 1711846800000 ms. Operation 1 is one millisecond earlier and reads 01:59:59 with
        // +01:00; operations 2 and 3 fall on that moment and read 03:00:00 with +02:00.
        const char* tz;
        // The two forms treat the same row differently. The table cuts times to the second, writes
        // a dash for an empty port or a missing unit, and passes the bytes of a name through. JSON
        // keeps the milliseconds and the zone offset, leaves an empty port as an empty string,
        // uses null for a missing unit, replaces the lone FF byte with U+FFFD (EF BF BD) and gives
        // durations in seconds, so 1234 ms is 1.234.
        bool json;
        // Table padding counts bytes, not characters: the fleet of operation 3 is eight bytes but
        // seven signs wide, and gets three spaces to fill eleven, then the separator. A text wider
        // than its column is not cut; it pushes the rest of its line to the right. Time -1500 ms
        // is rounded down to 23:59:58 plus 500 ms, not toward zero. In the literals, the tab and
        // the word after it must stay in separate strings, because a hexadecimal escape would take
        // in the letter a that follows.
        const char* expected;
    };
    // The lines as they are, one string a line.
    // clang-format off
    const output_case cases[] = {
        {"UTC", false,
         "TIME                 JOB  COMMAND  PHASE   PORT          FLEET       UNIT        RESULT             IMAGE         ADDRESS\n"
            "2024-03-31 01:00:00     1  program  write   /dev/ttyUSB4  -           -           verified           -\n"
            "2024-03-31 01:00:00 12345  restore  backup  ttyUSB2       F\xFF""l t\xC3""\xA4""m    a \"quoted\"\\ unit longer than eleven read               fedcba987654\n"
            "2024-03-31 01:00:00     1  program  verify  /dev/ttyUSB1  City        CAB-7       verify mismatch    0123456789ab  0x01A2\n"
            "2024-03-31 00:59:59     1  program  write   /dev/ttyUSB0  City        CAB-7       verified           0123456789ab\n"
            "2023-11-14 22:13:20     7  read     read    /dev/serial/by-id/usb-FTDI_long Harbour     TAB\x09""and\x01""    a result longer than eighteen 000000000000  0x0000\n"
            "1969-12-31 23:59:58     7  read     read    -             -           -           read               -             0xFFFF\n"},
        {"UTC", true,
         "{\"time\":\"2024-03-31T01:00:00.600+00:00\",\"job\":1,\"command\":\"program\",\"phase\":\"write\",\"port\":\"/dev/ttyUSB4\",\"device\":\"/dev/ttyUSB4\",\"fleet\":null,\"unit\":null,\"result\":\"verified\",\"image_sha256\":null,\"before_sha256\":null,\"after_sha256\":null,\"duration_s\":0.005,\"address\":null}\n"
            "{\"time\":\"2024-03-31T01:00:00.000+00:00\",\"job\":12345,\"command\":\"restore\",\"phase\":\"backup\",\"port\":\"ttyUSB2\",\"device\":\"/dev/ttyUSB2\",\"fleet\":\"F\xEF""\xBF""\xBD""l t\xC3""\xA4""m\",\"unit\":\"a \\\"quoted\\\"\\\\ unit longer than eleven\",\"result\":\"read\",\"image_sha256\":\"fedcba9876543210fedcba9876543210fedcba9876543210fedcba9876543210\",\"before_sha256\":null,\"after_sha256\":\"fedcba9876543210fedcba9876543210fedcba9876543210fedcba9876543210\",\"duration_s\":0.999,\"address\":null}\n"
            "{\"time\":\"2024-03-31T01:00:00.000+00:00\",\"job\":1,\"command\":\"program\",\"phase\":\"verify\",\"port\":\"/dev/ttyUSB1\",\"device\":\"/dev/ttyUSB1\",\"fleet\":\"City\",\"unit\":\"CAB-7\",\"result\":\"verify mismatch\",\"image_sha256\":\"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef\",\"before_sha256\":\"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef\",\"after_sha256\":null,\"duration_s\":1.234,\"address\":\"0x01A2\"}\n"
            "{\"time\":\"2024-03-31T00:59:59.999+00:00\",\"job\":1,\"command\":\"program\",\"phase\":\"write\",\"port\":\"/dev/ttyUSB0\",\"device\":\"/dev/ttyUSB0\",\"fleet\":\"City\",\"unit\":\"CAB-7\",\"result\":\"verified\",\"image_sha256\":\"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef\",\"before_sha256\":null,\"after_sha256\":\"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef\",\"duration_s\":24.0,\"address\":null}\n"
            "{\"time\":\"2023-11-14T22:13:20.123+00:00\",\"job\":7,\"command\":\"read\",\"phase\":\"read\",\"port\":\"/dev/serial/by-id/usb-FTDI_long\",\"device\":\"/dev/ttyS0\",\"fleet\":\"Harbour\",\"unit\":\"TAB\\tand\\u0001\",\"result\":\"a result longer than eighteen\",\"image_sha256\":\"00000000000000000000000000000000000000000000000000000000000000ff\",\"before_sha256\":\"fedcba9876543210fedcba9876543210fedcba9876543210fedcba9876543210\",\"after_sha256\":\"00000000000000000000000000000000000000000000000000000000000000ff\",\"duration_s\":0.001,\"address\":\"0x0000\"}\n"
            "{\"time\":\"1969-12-31T23:59:58.500+00:00\",\"job\":7,\"command\":\"read\",\"phase\":\"read\",\"port\":\"\",\"device\":\"\",\"fleet\":null,\"unit\":null,\"result\":\"read\",\"image_sha256\":null,\"before_sha256\":null,\"after_sha256\":null,\"duration_s\":0.0,\"address\":\"0xFFFF\"}\n"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", false,
         "TIME                 JOB  COMMAND  PHASE   PORT          FLEET       UNIT        RESULT             IMAGE         ADDRESS\n"
            "2024-03-31 03:00:00     1  program  write   /dev/ttyUSB4  -           -           verified           -\n"
            "2024-03-31 03:00:00 12345  restore  backup  ttyUSB2       F\xFF""l t\xC3""\xA4""m    a \"quoted\"\\ unit longer than eleven read               fedcba987654\n"
            "2024-03-31 03:00:00     1  program  verify  /dev/ttyUSB1  City        CAB-7       verify mismatch    0123456789ab  0x01A2\n"
            "2024-03-31 01:59:59     1  program  write   /dev/ttyUSB0  City        CAB-7       verified           0123456789ab\n"
            "2023-11-14 23:13:20     7  read     read    /dev/serial/by-id/usb-FTDI_long Harbour     TAB\x09""and\x01""    a result longer than eighteen 000000000000  0x0000\n"
            "1970-01-01 00:59:58     7  read     read    -             -           -           read               -             0xFFFF\n"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", true,
         "{\"time\":\"2024-03-31T03:00:00.600+02:00\",\"job\":1,\"command\":\"program\",\"phase\":\"write\",\"port\":\"/dev/ttyUSB4\",\"device\":\"/dev/ttyUSB4\",\"fleet\":null,\"unit\":null,\"result\":\"verified\",\"image_sha256\":null,\"before_sha256\":null,\"after_sha256\":null,\"duration_s\":0.005,\"address\":null}\n"
            "{\"time\":\"2024-03-31T03:00:00.000+02:00\",\"job\":12345,\"command\":\"restore\",\"phase\":\"backup\",\"port\":\"ttyUSB2\",\"device\":\"/dev/ttyUSB2\",\"fleet\":\"F\xEF""\xBF""\xBD""l t\xC3""\xA4""m\",\"unit\":\"a \\\"quoted\\\"\\\\ unit longer than eleven\",\"result\":\"read\",\"image_sha256\":\"fedcba9876543210fedcba9876543210fedcba9876543210fedcba9876543210\",\"before_sha256\":null,\"after_sha256\":\"fedcba9876543210fedcba9876543210fedcba9876543210fedcba9876543210\",\"duration_s\":0.999,\"address\":null}\n"
            "{\"time\":\"2024-03-31T03:00:00.000+02:00\",\"job\":1,\"command\":\"program\",\"phase\":\"verify\",\"port\":\"/dev/ttyUSB1\",\"device\":\"/dev/ttyUSB1\",\"fleet\":\"City\",\"unit\":\"CAB-7\",\"result\":\"verify mismatch\",\"image_sha256\":\"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef\",\"before_sha256\":\"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef\",\"after_sha256\":null,\"duration_s\":1.234,\"address\":\"0x01A2\"}\n"
            "{\"time\":\"2024-03-31T01:59:59.999+01:00\",\"job\":1,\"command\":\"program\",\"phase\":\"write\",\"port\":\"/dev/ttyUSB0\",\"device\":\"/dev/ttyUSB0\",\"fleet\":\"City\",\"unit\":\"CAB-7\",\"result\":\"verified\",\"image_sha256\":\"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef\",\"before_sha256\":null,\"after_sha256\":\"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef\",\"duration_s\":24.0,\"address\":null}\n"
            "{\"time\":\"2023-11-14T23:13:20.123+01:00\",\"job\":7,\"command\":\"read\",\"phase\":\"read\",\"port\":\"/dev/serial/by-id/usb-FTDI_long\",\"device\":\"/dev/ttyS0\",\"fleet\":\"Harbour\",\"unit\":\"TAB\\tand\\u0001\",\"result\":\"a result longer than eighteen\",\"image_sha256\":\"00000000000000000000000000000000000000000000000000000000000000ff\",\"before_sha256\":\"fedcba9876543210fedcba9876543210fedcba9876543210fedcba9876543210\",\"after_sha256\":\"00000000000000000000000000000000000000000000000000000000000000ff\",\"duration_s\":0.001,\"address\":\"0x0000\"}\n"
            "{\"time\":\"1970-01-01T00:59:58.500+01:00\",\"job\":7,\"command\":\"read\",\"phase\":\"read\",\"port\":\"\",\"device\":\"\",\"fleet\":null,\"unit\":null,\"result\":\"read\",\"image_sha256\":null,\"before_sha256\":null,\"after_sha256\":null,\"duration_s\":0.0,\"address\":\"0xFFFF\"}\n"},
        {"IST-5:30", false,
         "TIME                 JOB  COMMAND  PHASE   PORT          FLEET       UNIT        RESULT             IMAGE         ADDRESS\n"
            "2024-03-31 06:30:00     1  program  write   /dev/ttyUSB4  -           -           verified           -\n"
            "2024-03-31 06:30:00 12345  restore  backup  ttyUSB2       F\xFF""l t\xC3""\xA4""m    a \"quoted\"\\ unit longer than eleven read               fedcba987654\n"
            "2024-03-31 06:30:00     1  program  verify  /dev/ttyUSB1  City        CAB-7       verify mismatch    0123456789ab  0x01A2\n"
            "2024-03-31 06:29:59     1  program  write   /dev/ttyUSB0  City        CAB-7       verified           0123456789ab\n"
            "2023-11-15 03:43:20     7  read     read    /dev/serial/by-id/usb-FTDI_long Harbour     TAB\x09""and\x01""    a result longer than eighteen 000000000000  0x0000\n"
            "1970-01-01 05:29:58     7  read     read    -             -           -           read               -             0xFFFF\n"},
        {"IST-5:30", true,
         "{\"time\":\"2024-03-31T06:30:00.600+05:30\",\"job\":1,\"command\":\"program\",\"phase\":\"write\",\"port\":\"/dev/ttyUSB4\",\"device\":\"/dev/ttyUSB4\",\"fleet\":null,\"unit\":null,\"result\":\"verified\",\"image_sha256\":null,\"before_sha256\":null,\"after_sha256\":null,\"duration_s\":0.005,\"address\":null}\n"
            "{\"time\":\"2024-03-31T06:30:00.000+05:30\",\"job\":12345,\"command\":\"restore\",\"phase\":\"backup\",\"port\":\"ttyUSB2\",\"device\":\"/dev/ttyUSB2\",\"fleet\":\"F\xEF""\xBF""\xBD""l t\xC3""\xA4""m\",\"unit\":\"a \\\"quoted\\\"\\\\ unit longer than eleven\",\"result\":\"read\",\"image_sha256\":\"fedcba9876543210fedcba9876543210fedcba9876543210fedcba9876543210\",\"before_sha256\":null,\"after_sha256\":\"fedcba9876543210fedcba9876543210fedcba9876543210fedcba9876543210\",\"duration_s\":0.999,\"address\":null}\n"
            "{\"time\":\"2024-03-31T06:30:00.000+05:30\",\"job\":1,\"command\":\"program\",\"phase\":\"verify\",\"port\":\"/dev/ttyUSB1\",\"device\":\"/dev/ttyUSB1\",\"fleet\":\"City\",\"unit\":\"CAB-7\",\"result\":\"verify mismatch\",\"image_sha256\":\"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef\",\"before_sha256\":\"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef\",\"after_sha256\":null,\"duration_s\":1.234,\"address\":\"0x01A2\"}\n"
            "{\"time\":\"2024-03-31T06:29:59.999+05:30\",\"job\":1,\"command\":\"program\",\"phase\":\"write\",\"port\":\"/dev/ttyUSB0\",\"device\":\"/dev/ttyUSB0\",\"fleet\":\"City\",\"unit\":\"CAB-7\",\"result\":\"verified\",\"image_sha256\":\"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef\",\"before_sha256\":null,\"after_sha256\":\"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef\",\"duration_s\":24.0,\"address\":null}\n"
            "{\"time\":\"2023-11-15T03:43:20.123+05:30\",\"job\":7,\"command\":\"read\",\"phase\":\"read\",\"port\":\"/dev/serial/by-id/usb-FTDI_long\",\"device\":\"/dev/ttyS0\",\"fleet\":\"Harbour\",\"unit\":\"TAB\\tand\\u0001\",\"result\":\"a result longer than eighteen\",\"image_sha256\":\"00000000000000000000000000000000000000000000000000000000000000ff\",\"before_sha256\":\"fedcba9876543210fedcba9876543210fedcba9876543210fedcba9876543210\",\"after_sha256\":\"00000000000000000000000000000000000000000000000000000000000000ff\",\"duration_s\":0.001,\"address\":\"0x0000\"}\n"
            "{\"time\":\"1970-01-01T05:29:58.500+05:30\",\"job\":7,\"command\":\"read\",\"phase\":\"read\",\"port\":\"\",\"device\":\"\",\"fleet\":null,\"unit\":null,\"result\":\"read\",\"image_sha256\":null,\"before_sha256\":null,\"after_sha256\":null,\"duration_s\":0.0,\"address\":\"0xFFFF\"}\n"},
    };
    // clang-format on
    for (const output_case& c : cases) {
        // The program is started with execv and so inherits this process's environment; TZ has to
        // be set before the run and stay set until it ends, which is why the guard lives for the
        // whole pass.
        environment_guard zone({{"TZ", c.tz}});
        // The register is named outright, so the outcome does not depend on where the program
        // would look for one by itself.
        std::vector<std::string> args = {"history", "--register", file()};
        if (c.json) args.push_back("--json");
        const qor_run r = qor(args);
        EXPECT_EQ(r.status, 0) << r.err;
        // Operations with a missing job or unit must not bring a message: the listing leaves out
        // the one and shows the other without its unit, and still ends with status 0.
        EXPECT_EQ(r.err, "");
        // The label gives the zone and the form, since a failed comparison does not stop the loop
        // and several of the six cases may fail in one run.
        EXPECT_EQ(r.out, c.expected) << c.tz << (c.json ? " --json" : "");
    }
}

// More different ports, units and images than the listing keeps the text
// of: each line still has its own, whatever came before it.
TEST_F(register_test, many_different_texts_each_in_its_own_line) {
    // Also the offset between the two hash ranges: after hashes run from 1 to 6000 and before
    // hashes from 6001 on, so a before hash shown as the image of any row cannot pass for a right
    // one. Row numbers stay below 65536, so each fits an address of four hexadecimal digits.
    constexpr int rows = 6000;
    ASSERT_TRUE(open_to_record());
    const std::string count = std::to_string(rows);
    // Each recursive query counts from 1 up to and including the row count, and every text is
    // worked out from i. Ports, units and hashes are new in each row, while devices repeat after
    // three rows and fleets after seven, so new and already seen texts are mixed. A CASE without
    // ELSE gives NULL. Row 6000 therefore has device /dev/ttyUSB0, fleet Fleet-1, no before hash
    // and address 6000; row 1 has before hash 6001 and no address.
    ASSERT_EQ(
        sql_on(file(),
               "INSERT INTO jobs (id, command, command_line, operator, host, started_ms)"
               " VALUES (1, 'program', 'qor program', 'tech', 'bench', 0);"
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                   count +
                   ") INSERT INTO units (id, fleet, name, ltr_ids)"
                   " SELECT i, 'Fleet-' || (i % 7), 'CAB-' || i, '101' FROM n;"
                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                   count +
                   ") INSERT INTO operations (id, job_id, time_ms, port, device, unit_id,"
                   " phase, before_sha256, after_sha256, result, duration_ms, address)"
                   " SELECT i, 1, 1700000000000 + i * 1000, '/dev/port' || i,"
                   " '/dev/ttyUSB' || (i % 3), i, 'write',"
                   " CASE WHEN i % 3 > 0 THEN printf('%064x', i + " +
                   count +
                   ") END,"
                   " printf('%064x', i), 'verified', i,"
                   " CASE WHEN i % 5 = 0 THEN i END FROM n;"),
        "");
    const qor_run r = run_qor({"history", "--json", "--register", file()}, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    // Times grow by one second per row and the listing is newest first, so the first line belongs
    // to row 6000 and i counts down alongside the lines.
    int i = rows;
    for (std::string line; std::getline(lines, line); --i) {
        SCOPED_TRACE(line);
        // A line that is not valid JSON throws here, which gtest reports as a failure of this
        // test.
        const auto j = nlohmann::json::parse(line);
        // The same 64 digits with leading zeros that the SQL printf made for this row.
        const std::string sha = text_format("%064x", i);
        EXPECT_EQ(j["port"], "/dev/port" + std::to_string(i));
        EXPECT_EQ(j["device"], "/dev/ttyUSB" + std::to_string(i % 3));
        EXPECT_EQ(j["fleet"], "Fleet-" + std::to_string(i % 7));
        EXPECT_EQ(j["unit"], "CAB-" + std::to_string(i));
        // Every row has an after hash, so the image must be that one, also where a before hash
        // exists.
        EXPECT_EQ(j["image_sha256"], sha);
        EXPECT_EQ(j["after_sha256"], sha);
        if (i % 3 > 0)
            EXPECT_EQ(j["before_sha256"], text_format("%064x", i + rows));
        else
            EXPECT_TRUE(j["before_sha256"].is_null());
        // Exact comparison of doubles holds here: the text 1.234 parses to the double nearest that
        // value, and the division 1234 / 1000.0 rounds to the same one.
        EXPECT_EQ(j["duration_s"], i / 1000.0);
        if (i % 5 == 0)
            EXPECT_EQ(j["address"], text_format("0x%04X", i));
        else
            EXPECT_TRUE(j["address"].is_null());
        // Stops at the first bad line, since one slip in the order would otherwise fail thousands
        // of lines after it.
        if (HasFailure()) break;
    }
    // Reaches 0 only after 6000 good lines. A short listing leaves i above 0; one line too many is
    // compared with row 0 in the loop and fails there.
    EXPECT_EQ(i, 0);
}

}  // namespace
