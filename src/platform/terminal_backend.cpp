#include "platform/terminal_backend.h"

#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <iterator>

#define NCURSES_WIDECHAR 1
#include <curses.h>

#include "platform/cp437.h"
#include "platform/safe_write.h"
#include "platform/serial_port.h"

namespace {

terminal_backend* active_backend = nullptr;

// Lets an open serial port go, removes a save's half-written temporary
// file and gives the terminal back, then lets the signal take its default
// course.
void restore_and_reraise(int sig) {
    serial_release_on_signal();
    safe_write_remove_on_signal();
    if (active_backend) endwin();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

constexpr int handled_signals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV,
                                   SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr int handled_count = sizeof handled_signals / sizeof handled_signals[0];
// What each signal did before curses started (which sets handlers of its
// own for some of them), put back at the shutdown.
struct sigaction old_actions[handled_count];
bool saved[handled_count] = {};

void save_signal_actions() {
    for (int i = 0; i < handled_count; ++i)
        saved[i] = sigaction(handled_signals[i], nullptr, &old_actions[i]) == 0;
}

// A signal the program was started with ignored (nohup, the background of
// a script) is left ignored.
void install_signal_handlers() {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = restore_and_reraise;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (int i = 0; i < handled_count; ++i)
        if (saved[i] && old_actions[i].sa_handler != SIG_IGN)
            sigaction(handled_signals[i], &sa, nullptr);
}

void remove_signal_handlers() {
    for (int i = 0; i < handled_count; ++i)
        if (saved[i]) sigaction(handled_signals[i], &old_actions[i], nullptr);
    std::fill(std::begin(saved), std::end(saved), false);
}

// The text colours in the order of the PC's colour numbers, as curses
// numbers them.
constexpr short curses_colour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Frame characters where the terminal cannot show Unicode.
chtype narrow_char(unsigned char c) {
    switch (c) {
        case 0x00:
            return ' ';
        case 0xC9:
        case 0xDA:
        case 0xD5:
        case 0xD6:
            return ACS_ULCORNER;
        case 0xBB:
        case 0xBF:
        case 0xB8:
        case 0xB7:
            return ACS_URCORNER;
        case 0xC8:
        case 0xC0:
        case 0xD4:
        case 0xD3:
            return ACS_LLCORNER;
        case 0xBC:
        case 0xD9:
        case 0xBE:
        case 0xBD:
            return ACS_LRCORNER;
        case 0xCD:
        case 0xC4:
            return ACS_HLINE;
        case 0xBA:
        case 0xB3:
            return ACS_VLINE;
        default:
            break;
    }
    if (c >= 0x20 && c < 0x7F) return c;
    return '?';
}

// The pair of a foreground and background on an 8-colour terminal. Pair 0
// is the terminal's own default colours, which curses does not let a program
// set; it goes to black on black, which the screens never write text in, so
// white on black (the field being typed) is a real pair like every other.
short eight_colour_pair(int fg, int bg) {
    return static_cast<short>(fg + 8 * bg);
}

// Whether the terminal curses has just set up can put the cursor anywhere;
// a screen of forms is no use on one that cannot.
bool cursor_addressable() {
    const char* cup = tigetstr("cup");
    return cup != nullptr && cup != reinterpret_cast<char*>(-1) && *cup != '\0';
}

}  // namespace

terminal_backend* terminal_backend::start(std::FILE* out, std::FILE* in, const char** refusal) {
    static const char no_terminal[] = "this program needs a terminal";
    static const char no_cursor[] = "this program needs a terminal that can move the cursor";
    const char* ignored = nullptr;
    if (!refusal) refusal = &ignored;
    *refusal = no_terminal;
    if (!isatty(fileno(in))) return nullptr;
    termios found{};
    const bool have_modes = tcgetattr(fileno(out), &found) == 0;
    save_signal_actions();
    SCREEN* scr = newterm(nullptr, out, in);
    if (!scr) return nullptr;
    if (!cursor_addressable()) {
        // Nothing was drawn yet; the terminal's modes go back as they were.
        delscreen(scr);
        if (have_modes) tcsetattr(fileno(out), TCSANOW, &found);
        remove_signal_handlers();  // and the signals as curses found them
        *refusal = no_cursor;
        return nullptr;
    }
    *refusal = nullptr;
    set_term(scr);
    auto* t = new terminal_backend();
    t->active_ = true;
    t->input_fd_ = fileno(in);
    const char* codeset = nl_langinfo(CODESET);
    t->utf8_ = codeset && std::strcmp(codeset, "UTF-8") == 0;
    raw();  // Ctrl-C and Ctrl-Z are keys like any other
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    set_escdelay(terminal_escape_delay_ms);
    scrollok(stdscr, FALSE);
    idlok(stdscr, FALSE);
    leaveok(stdscr, FALSE);
    curs_set(1);
    t->set_up_colours();
    active_backend = t;
    install_signal_handlers();
    t->check_size();
    return t;
}

void terminal_backend::set_up_colours() {
    if (!has_colors()) return;
    start_color();
    if (COLORS >= 16 && COLOR_PAIRS >= 129) {
        colour_mode_ = 16;
        for (int bg = 0; bg < 8; ++bg)
            for (int fg = 0; fg < 16; ++fg)
                init_pair(static_cast<short>(1 + fg + 16 * bg),
                          static_cast<short>(curses_colour[fg & 7] + (fg >= 8 ? 8 : 0)),
                          curses_colour[bg]);
    } else if (COLOR_PAIRS >= 64) {
        // 64 pairs, the usual count of an 8-colour terminal, hold every
        // combination but black on black, which is left to pair 0.
        colour_mode_ = 8;
        for (int bg = 0; bg < 8; ++bg)
            for (int fg = 0; fg < 8; ++fg) {
                short pair = eight_colour_pair(fg, bg);
                if (pair != 0) init_pair(pair, curses_colour[fg], curses_colour[bg]);
            }
    }
}

void terminal_backend::draw_cell(int row, int col, screen_cell c) {
    int fg = attr_foreground(c.attr);
    int bg = attr_background(c.attr);
    attr_t a = A_NORMAL;
    short pair = 0;
    if (colour_mode_ == 16) {
        pair = static_cast<short>(1 + fg + 16 * bg);
    } else if (colour_mode_ == 8) {
        pair = eight_colour_pair(fg & 7, bg);
        if (fg >= 8) a |= A_BOLD;  // bright colours as bold
    } else if (bg != 0) {
        a |= A_REVERSE;
    }
    if (utf8_) {
        wchar_t w[2] = {static_cast<wchar_t>(cp437_to_unicode(c.ch)), 0};
        cchar_t cc;
        setcchar(&cc, w, a, pair, nullptr);
        mvadd_wch(row - 1, col - 1, &cc);
    } else {
        mvaddch(row - 1, col - 1, narrow_char(c.ch) | a | COLOR_PAIR(pair));
    }
}

void terminal_backend::present(const screen_cell (&cells)[screen_rows][screen_cols], int cur_col,
                               int cur_row) {
    if (!active_ || too_small_) return;
    // The program looks at the keyboard on every poll of a transfer: with
    // nothing changed since the last look, the terminal is left alone.
    bool changed = !shadow_valid_ || cur_col != shadow_col_ || cur_row != shadow_row_;
    for (int r = 0; r < screen_rows; ++r)
        for (int c = 0; c < screen_cols; ++c) {
            const screen_cell& cell = cells[r][c];
            if (shadow_valid_ && shadow_[r][c].ch == cell.ch && shadow_[r][c].attr == cell.attr)
                continue;
            draw_cell(r + 1, c + 1, cell);
            shadow_[r][c] = cell;
            changed = true;
        }
    if (!changed) return;
    shadow_valid_ = true;
    shadow_col_ = cur_col;
    shadow_row_ = cur_row;
    move(cur_row - 1, cur_col - 1);
    refresh();
}

std::vector<std::string> terminal_backend::size_message_lines(int cols) {
    static constexpr const char* paragraphs[] = {
        "This program needs a terminal of at least 80 columns and 25 rows.",
        "Please enlarge the window.",
    };
    const std::size_t width = cols > 0 ? static_cast<std::size_t>(cols) : 1;
    std::vector<std::string> lines;
    for (const char* paragraph : paragraphs) {
        std::string line;
        const std::string text = paragraph;
        std::size_t i = 0;
        while (i < text.size()) {
            const std::size_t end = std::min(text.find(' ', i), text.size());
            std::string word = text.substr(i, end - i);
            i = end + 1;
            if (!line.empty() && line.size() + 1 + word.size() > width) {
                lines.push_back(line);
                line.clear();
            }
            // A word longer than the whole width is cut where the width ends.
            while (word.size() > width) {
                lines.push_back(word.substr(0, width));
                word.erase(0, width);
            }
            line += (line.empty() ? "" : " ") + word;
        }
        lines.push_back(line);
    }
    return lines;
}

void terminal_backend::show_size_message() {
    int rows, cols;
    getmaxyx(stdscr, rows, cols);
    erase();
    attrset(A_NORMAL);
    const std::vector<std::string> lines = size_message_lines(cols);
    for (int row = 0; row < rows && row < static_cast<int>(lines.size()); ++row)
        mvaddstr(row, 0, lines[static_cast<std::size_t>(row)].c_str());
    refresh();
}

void terminal_backend::check_size() {
    int rows, cols;
    getmaxyx(stdscr, rows, cols);
    bool small = rows < screen_rows || cols < screen_cols;
    if (small) {
        too_small_ = true;
        shadow_valid_ = false;
        show_size_message();
        return;
    }
    if (too_small_ || !shadow_valid_) {
        too_small_ = false;
        shadow_valid_ = false;
        erase();
        console::present();  // the whole screen again
    }
}

void terminal_backend::bell() {
    if (active_) beep();
}

void terminal_backend::shutdown() {
    if (!active_) return;
    active_ = false;
    endwin();
    active_backend = nullptr;
    remove_signal_handlers();
}
