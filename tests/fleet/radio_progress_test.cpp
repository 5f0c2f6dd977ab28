/*
 * Checks the progress display from its smallest part up: the text of a duration, one table line,
 * then whole runs in plain and table mode. A run adds its ports, plans their phases, starts,
 * reports phases and counts, finishes and stops. The display writes to a stream and asks a
 * callback for the time, so the tests give it a memory stream or a failing one and a clock they
 * set by hand. What it wrote is then compared as text, including the escape sequences that move
 * the cursor.
 */
#include "fleet/radio_progress.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>

namespace {

TEST(RadioProgress, Durations) {
    EXPECT_EQ(format_duration(0), "0:00");
    EXPECT_EQ(format_duration(7400), "0:07");
    EXPECT_EQ(format_duration(136000), "2:16");
    EXPECT_EQ(format_duration(3723000), "1:02:03");
    EXPECT_EQ(format_duration(-5), "0:00");
    // A half second and more counts as one more second.
    EXPECT_EQ(format_duration(499.999), "0:00");
    EXPECT_EQ(format_duration(500), "0:01");
    EXPECT_EQ(format_duration(59499), "0:59");
    // Rounding comes before the split into minutes and seconds: 59.5 s becomes 60 s and then 1:00,
    // where the other order would show 0:60.
    EXPECT_EQ(format_duration(59500), "1:00");
    EXPECT_EQ(format_duration(3599500), "1:00:00");
}

TEST(RadioProgress, TableLineShowsPortUnitPhaseBarAndTimes) {
    progress_port p;
    p.port = "COM1";
    p.unit = "101";
    p.phase = radio_phase::write;
    p.done = 25;
    p.total = 50;
    p.write_total = 50;
    // Phases still to come count towards the time left, though the bar and the percent show the
    // current one only.
    p.later = {radio_phase::verify};
    p.started_ms = 1000;
    radio_pacing pacing;
    // At 8000 ms, with a start at 1000 ms, 7 s have passed. The 6 is the width of the port column,
    // which two spaces follow, so COM1 is padded to 8 characters; 79 is the most the line may
    // take.
    const std::string line = progress_table_line(p, 8000, pacing, 6, 79);
    // The remaining half of the write plus the whole verify, which covers 2048 however little was
    // written.
    const double left = phase_ms_left(radio_phase::write, 25, 50, pacing) +
                        phase_ms_left(radio_phase::verify, 0, 2048, pacing);
    EXPECT_EQ(line.substr(0, 28), "COM1    unit 101      write ");
    // Half the bar filled, the percent, the elapsed time and the time left.
    std::smatch m;
    const std::string tail = "  50.0% 0:07  " + format_duration(left) + " left";
    // The groups are the filled part, the empty part and all that follows the bar. At 25 of 50 the
    // first two must be equally long, whatever length the bar gets.
    ASSERT_TRUE(std::regex_search(line, m, std::regex(R"(\[(#+)(\.+)\](.*)$)"))) << line;
    EXPECT_EQ(m[1].length(), m[2].length()) << line;
    EXPECT_EQ(m[3].str(), tail);
    EXPECT_LE(line.size(), 79u);

    p.phase = radio_phase::finished;
    // A finished port's time stands still: 137000 - 1000 is 136 s, or 2:16, although the clock
    // passed in below is far later.
    p.finished_ms = 137000;
    p.outcome = "FAILED: no answer";
    const std::string done = progress_table_line(p, 999999, pacing, 6, 79);
    EXPECT_EQ(done.substr(0, 39), "COM1    unit 101      FAILED: no answer");
    EXPECT_EQ(done.substr(done.size() - 4), "2:16");
    // A narrow terminal cuts the line rather than letting it wrap.
    EXPECT_EQ(progress_table_line(p, 0, pacing, 6, 30).size(), 30u);
}

// A stream that collects its output in memory. The buffer and length are declared before the
// stream because opening it takes their addresses; initialised after it, they would overwrite what
// it had stored there.
struct captured {
    char* buf = nullptr;
    std::size_t len = 0;
    std::FILE* f = open_memstream(&buf, &len);
    ~captured() {
        // Close first, then free: closing still writes to the buffer, and the buffer belongs to
        // the caller afterwards.
        if (f) std::fclose(f);
        std::free(buf);
    }
    std::string text() {
        // The buffer and length are up to date only after a flush.
        std::fflush(f);
        return std::string(buf, len);
    }
};

// Without a terminal: a line per phase and per 10 %, and the outcome.
TEST(RadioProgress, PlainLinesPerPhaseAndTenth) {
    captured out;
    // The display reads this through a reference, so setting it moves the clock and no test has to
    // wait.
    std::uint64_t now = 0;
    radio_progress progress(out.f, radio_progress::mode::plain, radio_pacing{},
                            [&] { return now; });
    const int i = progress.add_port("COM2", "");
    progress.plan(i, {radio_phase::write, radio_phase::verify}, 50);
    progress.start();
    progress.begin_phase(i, radio_phase::write);
    // Each step is 2 %, so a line is due at every fifth update, the first at 5 of 50.
    for (int done = 1; done <= 50; ++done) progress.update(i, done, 50);
    now = 14300;
    progress.begin_phase(i, radio_phase::verify);
    // 205 of 2048 is just over 10 %; 204 would still be under it.
    progress.update(i, 205, 2048);
    progress.message("COM2", "a note");
    now = 136000;
    progress.finish(i, "verified");
    progress.stop();
    const std::string text = out.text();
    // The estimate given at the start of the write includes the verify that is planned after it.
    const std::string expected_start =
        "qor: COM2: write, about " +
        format_duration(phase_ms_left(radio_phase::write, 0, 50, {}) +
                        phase_ms_left(radio_phase::verify, 0, 2048, {})) +
        "\nqor: COM2: write 10%\n";
    EXPECT_EQ(text.substr(0, expected_start.size()), expected_start);
    for (int tenth = 1; tenth <= 9; ++tenth)
        EXPECT_NE(text.find("qor: COM2: write " + std::to_string(tenth * 10) + "%\n"),
                  std::string::npos);
    // A completed phase gets no line of its own at 100 %; the next phase or the outcome follows
    // instead.
    EXPECT_EQ(text.find("write 100%"), std::string::npos);
    EXPECT_NE(text.find("qor: COM2: verify, about"), std::string::npos);
    EXPECT_NE(text.find("qor: COM2: verify 10%\nqor: COM2: a note\nqor: COM2: verified (2:16)\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find('\x1b'), std::string::npos);
}

// On a terminal: the table is drawn, then redrawn in place; a message goes
// above it and the table follows.
TEST(RadioProgress, TableRedrawsInPlaceWithMessagesAbove) {
    captured out;
    std::uint64_t now = 0;
    radio_progress progress(out.f, radio_progress::mode::table, radio_pacing{},
                            [&] { return now; });
    const int a = progress.add_port("COM1", "");
    const int b = progress.add_port("COM2", "");
    progress.plan(a, {radio_phase::write}, 50);
    progress.plan(b, {radio_phase::write}, 50);
    progress.start();
    progress.begin_phase(a, radio_phase::write);
    progress.message("COM2", "no answer");
    progress.finish(b, "FAILED: port not available");
    progress.stop();
    const std::string text = out.text();
    // Starting draws the table at once, before a phase has begun, so both ports are waiting. Each
    // line is cleared before its text is written, so no rest of a longer one stays behind.
    const std::string first = "\x1b[2KCOM1  waiting\n\x1b[2KCOM2  waiting\n";
    EXPECT_EQ(text.substr(0, first.size()), first);
    // The cursor goes up two rows, one for each port, and to the first column, and the screen is
    // erased from there down. The message takes the table's place and the table is drawn again
    // below it.
    EXPECT_NE(text.find("\x1b[2A\r\x1b[Jqor: COM2: no answer\n\x1b[2KCOM1  write"),
              std::string::npos);
    // Looks only behind the last redraw, so the outcome has to be in the table that stays on the
    // screen.
    const auto last = text.rfind("\x1b[2A\r");
    ASSERT_NE(last, std::string::npos);
    EXPECT_NE(text.find("\x1b[2KCOM2  FAILED: port not available", last), std::string::npos);
    EXPECT_EQ(progress.table_lines().size(), 2u);
}

// A stream whose reader has gone: every write fails with EPIPE, and the
// attempts are counted.
struct gone_reader {
    int writes = 0;
    std::FILE* f = nullptr;
    gone_reader() {
        cookie_io_functions_t io{};
        io.write = [](void* self, const char*, std::size_t) -> ssize_t {
            ++static_cast<gone_reader*>(self)->writes;
            errno = EPIPE;
            return -1;
        };
        f = fopencookie(this, "w", io);
        // Without a buffer a failure shows at the print that caused it, and the count follows the
        // attempts. This has to be set before anything is written.
        setvbuf(f, nullptr, _IONBF, 0);  // as standard error is
    }
    ~gone_reader() { std::fclose(f); }
};

// Once its stream fails the display gives up on it: no line after the
// one that failed is tried, in either mode, and the radios' calls go on returning.
TEST(RadioProgress, AStreamThatFailsIsNotWrittenAgain) {
    for (radio_progress::mode m : {radio_progress::mode::plain, radio_progress::mode::table}) {
        SCOPED_TRACE(m == radio_progress::mode::plain ? "plain" : "table");
        gone_reader out;
        std::uint64_t now = 0;
        radio_progress progress(out.f, m, radio_pacing{}, [&] { return now; });
        const int i = progress.add_port("COM1", "");
        progress.plan(i, {radio_phase::write}, 50);
        progress.start();
        progress.begin_phase(i, radio_phase::write);
        progress.message("COM1", "the first line");
        // Counted after a phase line or table and a message have been tried, so the failure has
        // been met by now. From here on the number must not change.
        const int first = out.writes;
        EXPECT_GT(first, 0);
        // In plain mode these updates would print a line at each tenth if the stream still worked.
        for (int done = 1; done <= 50; ++done) progress.update(i, done, 50);
        progress.message("COM1", "a note");
        progress.finish(i, "written");
        progress.stop();
        EXPECT_EQ(out.writes, first);
    }
}

}  // namespace
