/*
 * Puts the console and the timing service on the fixture's own backend and clock for one test, and
 * reads the screen back cell by cell for the assertions. The backend goes in first, so the mode
 * and scrolling calls already run on it.
 */
#include "support/console_fixture.h"

void console_test::SetUp() {
    console::set_backend(&backend);
    timing::set_service(&clock);
    console::text_mode();
    console::set_scrolling(false);
}

void console_test::TearDown() {
    // Both objects are members of the fixture and die with it, so no pointer to them may stay
    // behind.
    console::set_backend(nullptr);
    timing::set_service(nullptr);
}

std::string console_test::text_at(int col, int row, int len) {
    std::string s;
    // Stops at the right edge, so the result can be shorter than len.
    for (int c = col; c < col + len && c <= screen_cols; ++c) {
        unsigned char ch = console::cell_at(c, row).ch;
        s.push_back(ch == 0 ? ' ' : static_cast<char>(ch));
    }
    return s;
}

::testing::AssertionResult console_test::shows(int col, int row, const std::string& text, int fg,
                                               int bg) {
    std::string got = text_at(col, row, static_cast<int>(text.size()));
    if (got != text)
        return ::testing::AssertionFailure() << "at (" << col << "," << row << ") shows \"" << got
                                             << "\", expected \"" << text << "\"";
    for (int i = 0; i < static_cast<int>(text.size()); ++i) {
        int a = attr_at(col + i, row);
        if (a != attr_of(fg, bg))
            return ::testing::AssertionFailure()
                   << "at (" << col + i << "," << row << ") attribute 0x" << std::hex << a
                   << ", expected 0x" << attr_of(fg, bg);
    }
    return ::testing::AssertionSuccess();
}

std::string console_test::help_line() {
    std::string s = row_text(screen_rows);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}
