// The console: an in-memory 80x25 text screen of code-page-437 characters
// and attribute bytes, with one active window, a window-relative cursor and
// a current attribute. Everything the program draws lands here; a backend
// only mirrors the screen onto a real terminal and turns terminal input into
// keys. Coordinates are 1-based; windows are given in absolute coordinates.
#pragma once

#include <cstddef>

constexpr int screen_cols = 80;
constexpr int screen_rows = 25;
// A whole-screen save: 80 x 25 cells of character and attribute.
constexpr int screen_save_bytes = screen_cols * screen_rows * 2;
// Every whole-screen buffer the program keeps is this large.
constexpr int screen_buffer_size = 4096;

// Colours of the 16-colour text console.
enum : int {
    black = 0,
    blue = 1,
    green = 2,
    cyan = 3,
    red = 4,
    magenta = 5,
    brown = 6,
    light_grey = 7,
    dark_grey = 8,
    white = 15,
};

// The console state the screens save and restore.
// An attribute byte: foreground in the low 4 bits, background in the next 3
// (the top bit is blink, which the program never sets).
constexpr unsigned char attr_make(int fg, int bg) {
    return static_cast<unsigned char>(((bg & 0x07) << 4) | (fg & 0x0F));
}
constexpr int attr_foreground(int attr) {
    return attr & 0x0F;
}
constexpr int attr_background(int attr) {
    return (attr >> 4) & 0x07;
}
// The light grey on black the console starts in.
constexpr unsigned char normal_attribute = 0x07;

struct text_info {
    unsigned char winleft, wintop, winright, winbottom;
    unsigned char attribute, normattr;
    unsigned char currmode;
    unsigned char screenheight, screenwidth;
    unsigned char curx, cury;
};

struct screen_cell {
    unsigned char ch;
    unsigned char attr;
};

// What a console needs from the outside world: somewhere to show the
// screen, and keys. Keys are delivered as ordinary codes 1..255, or as
// extended_key | scan code for keys the keyboard sends as 0 + scan code.
constexpr int extended_key = 0x100;
// A byte the terminal's locale cannot decode arrives as one key of its own:
// an extended key with a scan code no key of the keyboard has, so every
// screen takes it as a key it does not offer.
constexpr int undecodable_key = extended_key | 0xFF;

class console_backend {
  public:
    virtual ~console_backend() = default;
    // Show the screen; cur_col and cur_row are absolute (1-based).
    virtual void present(const screen_cell (&cells)[screen_rows][screen_cols], int cur_col,
                         int cur_row) = 0;
    virtual bool key_waiting() = 0;
    // Blocks until a key is there.
    virtual int wait_key() = 0;
    // Waits up to ms for a key and tells whether one is waiting: how a beep
    // learns that the user has typed on. A backend that cannot wait (keys
    // from a list) only looks.
    virtual bool key_within_ms(int ms) {
        (void)ms;
        return key_waiting();
    }
    virtual void bell() = 0;
    // A descriptor that becomes readable when a key may be waiting, so a wait
    // on other devices can watch the keyboard too; -1 when there is none.
    virtual int input_fd() { return -1; }
    // Gives the terminal back; called once on every way out.
    virtual void shutdown() = 0;
};

namespace console {

// The backend keys come from and the screen goes to; null means none (keys
// then never arrive, so tests always install one).
void set_backend(console_backend* b);
console_backend* backend();

// Puts the screen into its start-up state: 80x25, all blanks in light grey
// on black, window the whole screen, cursor at 1,1.
void text_mode();
// Scrolling when a character or line break passes the window's last row.
void set_scrolling(bool on);

void window(int left, int top, int right, int bottom);
void goto_xy(int x, int y);
int where_x();
int where_y();
void set_text_color(int color);
void set_background(int color);
void set_attribute(int attr);
void get_text_info(text_info* ti);
// Clears the active window in the current attribute, cursor to 1,1.
void clear_window();

// Writes one byte at the cursor and advances; '\n' goes to the start of the
// next row, '\r' to the start of this row, '\t' to the next multiple of 8.
void put_char(int c);
// Writes the character's own glyph at the cursor and moves on, as put_char
// does with a printable one; control codes are not acted on.
void put_glyph(int c);
void write_text(const char* s);
// printf-style formatted writing at the cursor (C locale numbers).
int print(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Save and restore a rectangle (absolute coordinates) as character and
// attribute bytes, row by row.
void save_region(int left, int top, int right, int bottom, unsigned char* buf);
void restore_region(int left, int top, int right, int bottom, const unsigned char* buf);

bool key_waiting();
// Waits up to ms for a key (less once one is waiting) and tells whether one
// is; keys typed while the screen cannot be seen do not count.
bool key_within_ms(int ms);
// A key without echo: ordinary keys as their code; an extended key as 0,
// and the next call returns its scan code.
int get_key();
// Reads a line with echo, at most max_len characters, ended by CR; returns
// its length. Backspace takes back the last character; ESC, other control
// keys and extended keys are ignored.
int read_line(char* buf, int max_len);

// Mirrors the screen onto the backend now (a wait for a key does it anyway).
void present();

// Cell at absolute position, for backends and tests.
const screen_cell& cell_at(int col, int row);

}  // namespace console
