/*
 * Turns the console into three planes of text, one for the glyphs and two for the colours, and
 * compares them with the same planes read from a golden file. take_snapshot() collects the cells,
 * planes_of() splits them, and screen_fixture_text() writes them in the form that parse_fixture()
 * reads back, so those two must change together. screen_matches_fixture() ties the steps together:
 * it either rewrites the file or parses it and lets difference() describe what does not agree.
 * Inside the planes rows and columns count from 0, while cursor positions and messages count from
 * 1.
 */
#include "support/screen_fixture.h"

#include <cstdio>
#include <sstream>
#include <vector>

#include "platform/cp437.h"
#include "support/golden_file.h"

namespace {

constexpr const char* hex_digits = "0123456789ABCDEF";
// The order is that of fixture::rows, and the names are also the headings in the files: renaming
// or reordering them makes the existing golden files unreadable.
constexpr const char* plane_names[] = {"characters", "foreground", "background"};
constexpr int planes = 3;

// One plane of the screen as code points, row by row.
using plane = std::vector<std::u32string>;

struct fixture {
    int cursor_col = 0, cursor_row = 0;
    plane rows[planes];
};

// Three bytes are the most it writes, which covers code points below 0x10000. U+2588, for example,
// becomes E2 96 88.
void put_utf8(std::string& out, char32_t u) {
    if (u < 0x80) {
        out.push_back(static_cast<char>(u));
    } else if (u < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (u >> 6)));
        out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (u >> 12)));
        out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    }
}

std::string to_utf8(const std::u32string& s) {
    std::string out;
    for (char32_t u : s) put_utf8(out, u);
    return out;
}

// Decodes UTF-8; false on a malformed sequence.
bool from_utf8(const std::string& s, std::u32string& out) {
    out.clear();
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The top bits of the first byte tell how many bytes follow: 110 means one, 1110 means
        // two. A stray continuation byte or the start of a four-byte sequence gives -1 and is
        // refused.
        const int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : -1;
        // This also catches a sequence cut off by the end of the string, before the loop below
        // reads its missing bytes.
        if (extra < 0 || i + extra >= s.size()) return false;
        char32_t u = extra == 0 ? c : extra == 1 ? (c & 0x1F) : (c & 0x0F);
        for (int k = 1; k <= extra; ++k) {
            const unsigned char t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: for E2 96 88 the value goes from 0x2 to 0x96
            // to 0x2588.
            u = (u << 6) | (t & 0x3F);
        }
        out.push_back(u);
        i += 1 + extra;
    }
    return true;
}

// The three planes of a snapshot: the glyph each byte shows as (code page
// 437), the foreground nibble and the background nibble in hex.
fixture planes_of(const screen_snapshot& shot) {
    fixture f;
    f.cursor_col = shot.cursor_col;
    f.cursor_row = shot.cursor_row;
    for (int r = 0; r < screen_rows; ++r) {
        std::u32string chars, fg, bg;
        for (int c = 0; c < screen_cols; ++c) {
            const screen_cell& cell = shot.cells[r][c];
            chars.push_back(cp437_to_unicode(cell.ch));
            // An attribute of 0x31 gives '1' in the foreground plane and '3' in the background
            // plane.
            fg.push_back(static_cast<char32_t>(hex_digits[cell.attr & 0x0F]));
            bg.push_back(static_cast<char32_t>(hex_digits[cell.attr >> 4]));
        }
        f.rows[0].push_back(chars);
        f.rows[1].push_back(fg);
        f.rows[2].push_back(bg);
    }
    return f;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Reads a fixture; a message in error when it is not one. Character rows
// may have lost their trailing blanks (an editor's habit): they are padded.
bool parse_fixture(const std::string& text, fixture& f, std::string& error) {
    std::vector<std::string> lines;
    // Empty lines are kept, since a blank character row that lost its trailing blanks is still a
    // row.
    for (const auto& line : lines_of(text))
        if (line.empty() || line[0] != '#') lines.push_back(line);
    std::size_t at = 0;
    if (at >= lines.size() ||
        std::sscanf(lines[at].c_str(), "cursor %d,%d", &f.cursor_col, &f.cursor_row) != 2) {
        error = "no \"cursor COL,ROW\" line";
        return false;
    }
    ++at;
    // The planes must come in the order of plane_names, each heading followed at once by its rows;
    // at then stands on the next heading, or past the last line.
    for (int p = 0; p < planes; ++p) {
        if (at >= lines.size() || lines[at] != plane_names[p]) {
            error = std::string("no \"") + plane_names[p] + "\" line where expected";
            return false;
        }
        ++at;
        for (int r = 1; r <= screen_rows; ++r, ++at) {
            std::u32string row;
            if (at >= lines.size() || !from_utf8(lines[at], row) ||
                row.size() > static_cast<std::size_t>(screen_cols)) {
                error = std::string(plane_names[p]) + " row " + std::to_string(r) +
                        " is missing, not UTF-8 or longer than 80 cells";
                return false;
            }
            // Only characters can be padded, because a missing cell there means a blank. A missing
            // colour digit has no such meaning, so a short colour row is an error.
            if (p == 0) row.resize(screen_cols, U' ');
            if (row.size() != static_cast<std::size_t>(screen_cols)) {
                error = std::string(plane_names[p]) + " row " + std::to_string(r) +
                        " is shorter than 80 cells";
                return false;
            }
            // Rows are appended, so the fixture passed in must start out empty.
            f.rows[p].push_back(row);
        }
    }
    // Even an empty line at the end counts as one too many.
    if (at != lines.size()) {
        error = "lines after the background rows";
        return false;
    }
    return true;
}

// "17-21, 40" for the columns where two rows differ; marks holds a '^'
// under each.
std::string differing_columns(const std::u32string& want, const std::u32string& got,
                              std::string& marks) {
    std::string cols;
    marks.assign(screen_cols, ' ');
    // Cells are read without a bounds check: both rows must be screen_cols long, which planes_of()
    // and parse_fixture() see to.
    for (int c = 0; c < screen_cols;) {
        if (want[c] == got[c]) {
            ++c;
            continue;
        }
        // Neighbouring differences are gathered into one run. Indexes 16 to 20 become "17-21", and
        // a single index 39 becomes "40".
        int end = c;
        while (end + 1 < screen_cols && want[end + 1] != got[end + 1]) ++end;
        for (int k = c; k <= end; ++k) marks[k] = '^';
        if (!cols.empty()) cols += ", ";
        cols += std::to_string(c + 1);
        if (end > c) cols += "-" + std::to_string(end + 1);
        c = end + 1;
    }
    while (!marks.empty() && marks.back() == ' ') marks.pop_back();
    return cols;
}

// Returns an empty text when everything agrees, which the caller takes as a match. Both fixtures
// must have all their rows.
std::string difference(const fixture& want, const fixture& got) {
    std::ostringstream out;
    if (want.cursor_col != got.cursor_col || want.cursor_row != got.cursor_row)
        out << "cursor: expected " << want.cursor_col << "," << want.cursor_row << ", actual "
            << got.cursor_col << "," << got.cursor_row << "\n";
    for (int p = 0; p < planes; ++p)
        for (int r = 0; r < screen_rows; ++r) {
            const std::u32string& w = want.rows[p][r];
            const std::u32string& g = got.rows[p][r];
            if (w == g) continue;
            std::string marks;
            const std::string cols = differing_columns(w, g, marks);
            // A comma or a hyphen in the list means more than one column.
            const bool one = cols.find_first_of(",-") == std::string::npos;
            // Both row labels and the blanks before the marks are 12 characters wide, so each '^'
            // lands under its cell. Changing one label means changing all three.
            out << plane_names[p] << ", row " << r + 1 << (one ? ", column " : ", columns ") << cols
                << ":\n"
                << "  expected |" << to_utf8(w) << "|\n"
                << "  actual   |" << to_utf8(g) << "|\n"
                << "            " << marks << "\n";
        }
    return out.str();
}

}  // namespace

screen_snapshot take_snapshot() {
    screen_snapshot shot;
    // cell_at() takes the column first and counts from 1, while the array takes the row first and
    // counts from 0.
    for (int r = 1; r <= screen_rows; ++r)
        for (int c = 1; c <= screen_cols; ++c) shot.cells[r - 1][c - 1] = console::cell_at(c, r);
    text_info ti;
    console::get_text_info(&ti);
    // curx and cury count from 1 inside the window. With the window's left edge at 5, a curx of 10
    // is screen column 14.
    shot.cursor_col = ti.winleft + ti.curx - 1;
    shot.cursor_row = ti.wintop + ti.cury - 1;
    return shot;
}

// Row and columns count from 1, both end columns are included, and nothing checks that they lie on
// the screen.
void mask_cells(screen_snapshot& shot, int row, int from_col, int to_col, unsigned char glyph) {
    for (int c = from_col; c <= to_col; ++c) shot.cells[row - 1][c - 1].ch = glyph;
}

// The title has to be a single line: a second one would lack the '#' and be read as part of the
// fixture.
std::string screen_fixture_text(const screen_snapshot& shot, const std::string& title) {
    const fixture f = planes_of(shot);
    std::string text = "# " + title + "\n";
    text += "# A golden screen (tests/screens/README.md); QOR_GOLDEN_UPDATE=1 rewrites it.\n";
    text += "cursor " + std::to_string(f.cursor_col) + "," + std::to_string(f.cursor_row) + "\n";
    for (int p = 0; p < planes; ++p) {
        text += std::string(plane_names[p]) + "\n";
        for (const auto& row : f.rows[p]) text += to_utf8(row) + "\n";
    }
    return text;
}

::testing::AssertionResult screen_matches_fixture(const screen_snapshot& shot,
                                                  const std::string& relative,
                                                  const std::string& title) {
    const std::string path = test_data_path(relative);
    // Handled before the file is read, so that a missing or unreadable fixture can be made anew.
    // Nothing is compared in this mode.
    if (golden_update_requested()) {
        if (!write_whole_file(path, screen_fixture_text(shot, title)))
            return ::testing::AssertionFailure() << "cannot write " << path;
        return ::testing::AssertionSuccess() << "rewrote " << path;
    }
    std::string text;
    if (!read_whole_file(path, text))
        return ::testing::AssertionFailure()
               << "no golden screen " << path << " " << golden_update_hint(relative);
    fixture want;
    std::string error;
    // A damaged file is reported apart from a differing screen, as only the latter says anything
    // about the program.
    if (!parse_fixture(text, want, error))
        return ::testing::AssertionFailure()
               << "tests/" << relative << " is not a golden screen: " << error << " "
               << golden_update_hint(relative);
    const std::string diff = difference(want, planes_of(shot));
    if (diff.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the screen differs from tests/" << relative << ":\n"
                                         << diff << golden_update_hint(relative);
}
