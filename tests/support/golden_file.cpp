/*
 * Compares a test's output with a stored file, or rewrites that file when an update is requested.
 * The comparison is first made on the whole bytes; only when they differ are both texts split into
 * lines and the differing ones listed. The file helpers work in binary, so line endings count as
 * part of the content.
 */
#include "support/golden_file.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

bool golden_update_requested() {
    const char* v = std::getenv("QOR_GOLDEN_UPDATE");
    // Only the exact value 1 counts; unset, empty or 0 leaves the files alone.
    return v != nullptr && std::strcmp(v, "1") == 0;
}

std::string test_data_path(const std::string& relative) {
    return std::string(QOR_TEST_DATA_DIR) + "/" + relative;
}

bool read_whole_file(const std::string& path, std::string& bytes) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    // Replaces what bytes held; when the file cannot be opened, bytes keeps its old content.
    bytes.assign(std::istreambuf_iterator<char>(f), {});
    return !f.bad();
}

bool write_whole_file(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a write that fails only then still shows in the stream state
    // tested next.
    f.close();
    return static_cast<bool>(f);
}

std::string golden_update_hint(const std::string& relative) {
    return "(a wanted change: run the test with QOR_GOLDEN_UPDATE=1 to rewrite tests/" + relative +
           ", then review its diff)";
}

namespace {

// A final line break yields one more, empty line: "a\n" gives "a" and "", and empty text gives one
// empty line. A missing last line break thus shows as a difference.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t nl = text.find('\n', start);
        if (nl == std::string::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
}

// A line as the failure shows it: control characters other than the tab
// spelled out, so a CR or a form feed is seen.
std::string shown_line(const std::string& line) {
    std::string s;
    // Unsigned, so bytes from 0x80 up are not negative and do not pass for control characters
    // below 0x20.
    for (unsigned char c : line) {
        if (c == '\r')
            s += "\\r";
        else if (c < 0x20 && c != '\t') {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02X", c);
            s += code;
        } else
            s.push_back(static_cast<char>(c));
    }
    return s;
}

}  // namespace

::testing::AssertionResult matches_golden_text(const std::string& relative,
                                               const std::string& actual) {
    const std::string path = test_data_path(relative);
    if (golden_update_requested()) {
        if (!write_whole_file(path, actual))
            return ::testing::AssertionFailure() << "cannot write " << path;
        return ::testing::AssertionSuccess() << "rewrote " << path;
    }
    std::string expected;
    if (!read_whole_file(path, expected))
        return ::testing::AssertionFailure()
               << "no golden file " << path << " " << golden_update_hint(relative);
    if (expected == actual) return ::testing::AssertionSuccess();

    const auto want = split_lines(expected), got = split_lines(actual);
    auto failure = ::testing::AssertionFailure();
    failure << "differs from tests/" << relative << ":\n";
    int shown = 0;
    const std::size_t lines = std::max(want.size(), got.size());
    for (std::size_t i = 0; i < lines && shown < 10; ++i) {
        // Null once this side has run out of lines; the other side's extra lines are then listed
        // against "(none)".
        const std::string* w = i < want.size() ? &want[i] : nullptr;
        const std::string* g = i < got.size() ? &got[i] : nullptr;
        if (w && g && *w == *g) continue;
        failure << "line " << i + 1 << ":\n  expected: " << (w ? shown_line(*w) : "(none)")
                << "\n  actual:   " << (g ? shown_line(*g) : "(none)") << "\n";
        ++shown;
    }
    if (shown == 0) failure << "  (the files differ only in their last line break)\n";
    return failure << golden_update_hint(relative);
}
