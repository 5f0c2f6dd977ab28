#include "platform/terminal_backend.h"

#include <langinfo.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#define NCURSES_WIDECHAR 1
#include <curses.h>

#include "platform/cp437.h"
#include "platform/key_map.h"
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

void install_signal_handlers() {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = restore_and_reraise;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (int sig : handled_signals) sigaction(sig, &sa, nullptr);
}

void remove_signal_handlers() {
    for (int sig : handled_signals) std::signal(sig, SIG_DFL);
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

// Scan codes of the extended keys the program knows.
int extended_scan(int curses_key) {
    if (curses_key >= KEY_F(1) && curses_key <= KEY_F(60))
        return function_key_scan(curses_key - KEY_F(0));
    switch (curses_key) {
        case KEY_BTAB:
            return 0x0F;
        case KEY_UP:
            return 0x48;
        case KEY_DOWN:
            return 0x50;
        case KEY_LEFT:
            return 0x4B;
        case KEY_RIGHT:
            return 0x4D;
        case KEY_HOME:
            return 0x47;
        case KEY_END:
            return 0x4F;
        case KEY_PPAGE:
            return 0x49;
        case KEY_NPAGE:
            return 0x51;
        case KEY_IC:
            return 0x52;
        case KEY_DC:
            return 0x53;
        default:
            return -1;
    }
}

// The pair of a foreground and background on an 8-colour terminal. Pair 0
// is the terminal's own default colours, which curses does not let a program
// set; it goes to black on black, which the screens never write text in, so
// white on black (the field being typed) is a real pair like every other.
short eight_colour_pair(int fg, int bg) {
    return static_cast<short>(fg + 8 * bg);
}

}  // namespace

terminal_backend* terminal_backend::start(std::FILE* out, std::FILE* in) {
    if (!isatty(fileno(in))) return nullptr;
    SCREEN* scr = newterm(nullptr, out, in);
    if (!scr) return nullptr;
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
    set_escdelay(25);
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
    int fg = c.attr & 0x0F;
    int bg = (c.attr >> 4) & 0x07;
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
    for (int r = 0; r < screen_rows; ++r)
        for (int c = 0; c < screen_cols; ++c) {
            const screen_cell& cell = cells[r][c];
            if (shadow_valid_ && shadow_[r][c].ch == cell.ch && shadow_[r][c].attr == cell.attr)
                continue;
            draw_cell(r + 1, c + 1, cell);
            shadow_[r][c] = cell;
        }
    shadow_valid_ = true;
    move(cur_row - 1, cur_col - 1);
    refresh();
}

void terminal_backend::show_size_message() {
    erase();
    attrset(A_NORMAL);
    mvaddstr(0, 0, "This program needs a terminal of at least 80 columns and 25 rows.");
    mvaddstr(1, 0, "Please enlarge the window.");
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

int terminal_backend::translate(int result, unsigned wch) {
    if (result == ERR) return -1;
    if (result == KEY_CODE_YES) {
        int k = static_cast<int>(wch);
        if (k == KEY_RESIZE) {
            check_size();
            return -1;
        }
        if (k == KEY_ENTER) return '\r';
        if (k == KEY_BACKSPACE) return 8;
        int scan = extended_scan(k);
        return scan < 0 ? -1 : (extended_key | scan);
    }
    if (wch == '\n' || wch == '\r') return '\r';
    if (wch == 0x7F) return 8;
    if (wch == 0) return -1;
    if (wch < 0x80) return static_cast<int>(wch);
    return unicode_to_cp437(static_cast<char32_t>(wch));
}

int terminal_backend::read_key(bool wait) {
    nodelay(stdscr, wait ? FALSE : TRUE);
    wint_t wch = 0;
    int result = get_wch(&wch);  // before wch is read
    int k = translate(result, wch);
    if (k == 27) {
        // A terminal sends Alt+key as ESC and the key at once: that is one
        // extended key (nothing, if the keyboard had no such Alt key), never
        // an ESC that leaves a form or quits.
        nodelay(stdscr, TRUE);
        wint_t next = 0;
        int r = get_wch(&next);
        if (r == OK && next == 27) {
            if (!too_small_) pending_.push_back(27);
        } else if (r == OK) {
            int scan = alt_scan(static_cast<int>(next));
            k = scan < 0 ? -1 : (extended_key | scan);
        } else if (r == KEY_CODE_YES && static_cast<int>(next) == KEY_RESIZE) {
            check_size();  // an ESC, then the window changed
        } else if (r == KEY_CODE_YES) {
            k = -1;  // Alt with an arrow or function key: nothing
        }
    }
    nodelay(stdscr, FALSE);
    return k;
}

bool terminal_backend::key_waiting() {
    if (!pending_.empty()) return true;
    if (!active_) return false;
    int k = read_key(false);
    // Keys typed while the screen cannot be seen are not acted on.
    if (k >= 0 && !too_small_) pending_.push_front(k);
    return !pending_.empty();
}

int terminal_backend::wait_key() {
    for (;;) {
        if (!pending_.empty()) {
            int k = pending_.front();
            pending_.pop_front();
            return k;
        }
        if (!active_) return 27;
        int k = read_key(true);
        if (k >= 0 && !too_small_) return k;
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
