// The terminal backend's keyboard: curses codes and the locale's characters
// turned into the program's keys, and the end of the terminal noticed.
#include <poll.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cwchar>

#define NCURSES_WIDECHAR 1
#include <curses.h>

#include "platform/cp437.h"
#include "platform/fatal.h"
#include "platform/key_map.h"
#include "platform/terminal_backend.h"

namespace {

// A terminal sends the bytes of one character in one write; the rest of a
// character that has not come within the escape delay never will.
constexpr int continuation_ms = terminal_escape_delay_ms;

// read_key found nothing at all to read (as against input that makes no key).
constexpr int no_input = -2;

// The terminal's cursor and editing keys as curses names them.
struct curses_key_scan {
    int curses_key;
    int scan;
};

constexpr curses_key_scan curses_key_scans[] = {
    {KEY_BTAB, scan::shift_tab}, {KEY_UP, scan::up},         {KEY_DOWN, scan::down},
    {KEY_LEFT, scan::left},      {KEY_RIGHT, scan::right},   {KEY_HOME, scan::home},
    {KEY_END, scan::end},        {KEY_PPAGE, scan::page_up}, {KEY_NPAGE, scan::page_down},
    {KEY_IC, scan::insert},      {KEY_DC, scan::del},
};

// Scan codes of the extended keys the program knows.
int extended_scan(int curses_key) {
    if (curses_key >= KEY_F(1) && curses_key <= KEY_F(60))
        return function_key_scan(curses_key - KEY_F(0));
    for (const curses_key_scan& k : curses_key_scans)
        if (k.curses_key == curses_key) return k.scan;
    return -1;
}

}  // namespace

// The next curses code: a byte 0..255, a KEY_ code, or ERR when nothing came
// within timeout_ms (-1 waits for ever).
int terminal_backend::next_code(int timeout_ms) {
    if (!unread_.empty()) {
        const int c = unread_.front();
        unread_.pop_front();
        return c;
    }
    wtimeout(stdscr, timeout_ms);
    const int c = wgetch(stdscr);
    if (c == ERR)
        check_input_lost(timeout_ms < 0);
    else
        empty_reads_ = 0;
    return c;
}

terminal_backend::input terminal_backend::read_input(int timeout_ms) {
    const int c = next_code(timeout_ms);
    if (c == ERR) return {input::nothing, 0};
    if (c < 0 || c > 0xFF) return {input::curses_key, c};
    return decode_bytes(c);
}

// One character of the locale from its bytes. The locale decides, not
// curses: a byte it cannot decode is one key by itself, and the bytes that
// followed it are read again from the start, so the next key works at once.
terminal_backend::input terminal_backend::decode_bytes(int first) {
    char bytes[MB_LEN_MAX];
    int n = 0;
    bytes[n++] = static_cast<char>(first);
    for (;;) {
        wchar_t wc = 0;
        std::mbstate_t state{};
        const std::size_t r = std::mbrtowc(&wc, bytes, static_cast<std::size_t>(n), &state);
        if (r != static_cast<std::size_t>(-1) && r != static_cast<std::size_t>(-2))
            return {input::character, static_cast<int>(wc)};
        if (r == static_cast<std::size_t>(-2) && n < MB_LEN_MAX) {
            const int c = next_code(continuation_ms);
            if (c >= 0 && c <= 0xFF) {
                bytes[n++] = static_cast<char>(c);
                continue;
            }
            if (c != ERR) unread_.push_front(c);
        }
        for (int i = n - 1; i >= 1; --i) unread_.push_front(static_cast<unsigned char>(bytes[i]));
        return {input::undecodable, static_cast<unsigned char>(bytes[0])};
    }
}

int terminal_backend::translate(input in) {
    switch (in.kind) {
        case input::nothing:
            return no_input;
        case input::undecodable:
            return undecodable_key;
        case input::curses_key: {
            if (in.value == KEY_RESIZE) {
                check_size();
                return -1;
            }
            if (in.value == KEY_ENTER) return '\r';
            if (in.value == KEY_BACKSPACE) return 8;
            const int scan = extended_scan(in.value);
            return scan < 0 ? -1 : (extended_key | scan);
        }
        case input::character:
            break;
    }
    const auto wch = static_cast<unsigned>(in.value);
    if (wch == '\n' || wch == '\r') return '\r';
    if (wch == 0x7F) return 8;
    if (wch == 0) return -1;
    if (wch < 0x80) return static_cast<int>(wch);
    return unicode_to_cp437(static_cast<char32_t>(wch));
}

// One key in the program's codes; -1 for input that makes no key, no_input
// when there was nothing to read. `polled`: looked for by a poll of
// something running, which still gets ESC while the window is too small.
int terminal_backend::read_key(bool wait, bool polled) {
    const input in = read_input(wait ? -1 : 0);
    int k = translate(in);
    if (k != 27 || in.kind != input::character) return k;
    // A terminal sends Alt+key as ESC and the key at once: that is one
    // extended key (nothing, if the keyboard had no such Alt key), never an
    // ESC that leaves a form or quits.
    const input next = read_input(0);
    switch (next.kind) {
        case input::nothing:
            break;
        case input::character:
            if (next.value == 27) {
                if (keeps(27, polled)) pending_.push_back(27);
            } else {
                const int scan = alt_scan(next.value);
                k = scan < 0 ? -1 : (extended_key | scan);
            }
            break;
        case input::curses_key:
            if (next.value == KEY_RESIZE)
                check_size();  // an ESC, then the window changed
            else
                k = -1;  // Alt with an arrow or function key: nothing
            break;
        case input::undecodable:
            k = -1;  // Alt with a key the keyboard has not: nothing
            break;
    }
    return k;
}

bool terminal_backend::key_waiting() {
    if (!pending_.empty()) return true;
    if (!active_) return false;
    const int k = read_key(false, true);
    if (k >= 0 && keeps(k, true)) pending_.push_front(k);
    return !pending_.empty();
}

int terminal_backend::wait_key() {
    for (;;) {
        if (!pending_.empty()) {
            const int k = pending_.front();
            pending_.pop_front();
            return k;
        }
        if (!active_) return 27;
        const int k = read_key(true, false);
        if (k >= 0 && keeps(k, false)) return k;
    }
}

bool terminal_backend::key_within_ms(int ms) {
    using clock = std::chrono::steady_clock;
    const auto until = clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (!pending_.empty()) return true;
        if (!active_) return false;
        const int k = read_key(false, false);
        if (k >= 0 && keeps(k, false)) {
            pending_.push_front(k);
            return true;
        }
        if (k != no_input) continue;  // curses may hold more than the descriptor shows
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - clock::now()).count();
        if (left <= 0) return false;
        pollfd p{input_fd_, POLLIN, 0};
        poll(&p, 1, static_cast<int>(left));
    }
}

// Curses read nothing: either there was nothing yet, or the terminal is gone
// (its other side closed, or reading it fails), which is a hang-up.
void terminal_backend::check_input_lost(bool waited) {
    pollfd p{input_fd_, POLLIN, 0};
    const int r = poll(&p, 1, 0);
    if (r <= 0) {
        if (r == 0) empty_reads_ = 0;
        return;
    }
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) hang_up_exit();
    // Readable, and yet a read that waited for input came back empty: the
    // input has ended. Three in a row, so a key that came just after a read
    // a signal cut short is never taken for the end.
    if (waited && ++empty_reads_ >= 3) hang_up_exit();
}
