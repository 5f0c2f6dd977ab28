#include "platform/console.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

struct console_state {
    screen_cell cells[screen_rows][screen_cols];
    int win_left = 1, win_top = 1, win_right = screen_cols, win_bottom = screen_rows;
    int cur_x = 1, cur_y = 1;  // window-relative
    unsigned char attribute = normal_attribute;
    bool scrolling = true;
    int pending_scan = -1;  // scan code still to deliver after a 0
    console_backend* backend = nullptr;
};

console_state con;

int win_width() {
    return con.win_right - con.win_left + 1;
}
int win_height() {
    return con.win_bottom - con.win_top + 1;
}

void scroll_window_up() {
    for (int r = con.win_top; r < con.win_bottom; ++r)
        for (int c = con.win_left; c <= con.win_right; ++c)
            con.cells[r - 1][c - 1] = con.cells[r][c - 1];
    for (int c = con.win_left; c <= con.win_right; ++c)
        con.cells[con.win_bottom - 1][c - 1] = screen_cell{' ', con.attribute};
}

// Moves to the start of the next row; at the last row the window scrolls
// when scrolling is on, otherwise the cursor stays on the last row.
void line_feed() {
    con.cur_x = 1;
    if (con.cur_y < win_height()) {
        ++con.cur_y;
    } else if (con.scrolling) {
        scroll_window_up();
    }
}

// The cell under the cursor.
screen_cell& cursor_cell() {
    return con.cells[con.win_top + con.cur_y - 2][con.win_left + con.cur_x - 2];
}

}  // namespace

namespace console {

void set_backend(console_backend* b) {
    con.backend = b;
}
console_backend* backend() {
    return con.backend;
}

void text_mode() {
    con.attribute = normal_attribute;
    con.win_left = con.win_top = 1;
    con.win_right = screen_cols;
    con.win_bottom = screen_rows;
    con.cur_x = con.cur_y = 1;
    con.pending_scan = -1;
    for (auto& row : con.cells)
        for (auto& c : row) c = screen_cell{' ', normal_attribute};
}

void set_scrolling(bool on) {
    con.scrolling = on;
}

void window(int left, int top, int right, int bottom) {
    if (left < 1 || top < 1 || right > screen_cols || bottom > screen_rows || left > right ||
        top > bottom)
        return;  // an impossible window is ignored, as the console always did
    con.win_left = left;
    con.win_top = top;
    con.win_right = right;
    con.win_bottom = bottom;
    con.cur_x = con.cur_y = 1;
}

void goto_xy(int x, int y) {
    if (x < 1 || y < 1 || x > win_width() || y > win_height()) return;
    con.cur_x = x;
    con.cur_y = y;
}

int where_x() {
    return con.cur_x;
}
int where_y() {
    return con.cur_y;
}

void set_text_color(int color) {
    con.attribute = static_cast<unsigned char>((con.attribute & 0x80) |
                                               attr_make(color, attr_background(con.attribute)));
}

void set_background(int color) {
    con.attribute = static_cast<unsigned char>((con.attribute & 0x80) |
                                               attr_make(attr_foreground(con.attribute), color));
}

void set_attribute(int attr) {
    con.attribute = static_cast<unsigned char>(attr);
}

void get_text_info(text_info* ti) {
    ti->winleft = static_cast<unsigned char>(con.win_left);
    ti->wintop = static_cast<unsigned char>(con.win_top);
    ti->winright = static_cast<unsigned char>(con.win_right);
    ti->winbottom = static_cast<unsigned char>(con.win_bottom);
    ti->attribute = con.attribute;
    ti->normattr = normal_attribute;
    ti->currmode = 3;  // 80x25 colour text
    ti->screenheight = screen_rows;
    ti->screenwidth = screen_cols;
    ti->curx = static_cast<unsigned char>(con.cur_x);
    ti->cury = static_cast<unsigned char>(con.cur_y);
}

void clear_window() {
    for (int r = con.win_top; r <= con.win_bottom; ++r)
        for (int c = con.win_left; c <= con.win_right; ++c)
            con.cells[r - 1][c - 1] = screen_cell{' ', con.attribute};
    con.cur_x = con.cur_y = 1;
}

void put_glyph(int c) {
    cursor_cell() = screen_cell{static_cast<unsigned char>(c), con.attribute};
    if (con.cur_x < win_width()) {
        ++con.cur_x;
    } else if (con.cur_y < win_height()) {
        con.cur_x = 1;
        ++con.cur_y;
    } else {
        // The last cell of the window: with scrolling off nothing moves.
        con.cur_x = 1;
        if (con.scrolling) scroll_window_up();
    }
}

void put_char(int c) {
    switch (c) {
        case '\n':
            line_feed();
            return;
        case '\r':
            con.cur_x = 1;
            return;
        case '\t': {
            // Blanks up to the next multiple of 8; past the window's last
            // column the tab only finishes the line.
            const int next = ((con.cur_x - 1) / 8 + 1) * 8 + 1;
            const int blanks = std::min(next, win_width() + 1) - con.cur_x;
            for (int i = 0; i < blanks; ++i) put_char(' ');
            return;
        }
        default:
            break;
    }
    put_glyph(c);
}

void write_text(const char* s) {
    for (; *s; ++s) put_char(static_cast<unsigned char>(*s));
}

int print(const char* fmt, ...) {
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    write_text(buf);
    return n;
}

void save_region(int left, int top, int right, int bottom, unsigned char* buf) {
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c) {
            *buf++ = con.cells[r - 1][c - 1].ch;
            *buf++ = con.cells[r - 1][c - 1].attr;
        }
}

void restore_region(int left, int top, int right, int bottom, const unsigned char* buf) {
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c) {
            con.cells[r - 1][c - 1].ch = *buf++;
            con.cells[r - 1][c - 1].attr = *buf++;
        }
}

void present() {
    if (con.backend)
        con.backend->present(con.cells, con.win_left + con.cur_x - 1, con.win_top + con.cur_y - 1);
}

bool key_waiting() {
    if (con.pending_scan >= 0) return true;
    present();
    return con.backend && con.backend->key_waiting();
}

bool key_within_ms(int ms) {
    if (con.pending_scan >= 0) return true;
    present();
    return con.backend && con.backend->key_within_ms(ms);
}

int get_key() {
    if (con.pending_scan >= 0) {
        int scan = con.pending_scan;
        con.pending_scan = -1;
        return scan;
    }
    present();
    int key = con.backend ? con.backend->wait_key() : 27;
    if (key & extended_key) {
        con.pending_scan = key & 0xFF;
        return 0;
    }
    return key & 0xFF;
}

int read_line(char* buf, int max_len) {
    int len = 0;
    buf[0] = '\0';
    for (;;) {
        int key = get_key();
        if (key == 0) {  // extended keys do not edit a line
            get_key();
            continue;
        }
        if (key == '\r') return len;
        if (key == 8) {
            if (len > 0) {
                --len;
                buf[len] = '\0';
                // Back one cell, to the end of the row above when the line
                // had wrapped, and blank it.
                if (con.cur_x > 1) {
                    --con.cur_x;
                } else if (con.cur_y > 1) {
                    --con.cur_y;
                    con.cur_x = win_width();
                }
                cursor_cell() = screen_cell{' ', con.attribute};
            }
            continue;
        }
        if (key < ' ' || len >= max_len) continue;
        buf[len++] = static_cast<char>(key);
        buf[len] = '\0';
        put_char(key);
    }
}

const screen_cell& cell_at(int col, int row) {
    return con.cells[row - 1][col - 1];
}

}  // namespace console
