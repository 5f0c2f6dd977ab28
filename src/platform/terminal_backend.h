// The real terminal: mirrors the in-memory screen onto it through curses and
// turns its input into keys. The only code that knows about curses.
#pragma once

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "platform/console.h"

// How long the rest of a key's bytes may take: an ESC alone is ESC after
// this, and the bytes of one character come within it.
constexpr int terminal_escape_delay_ms = 25;

class terminal_backend : public console_backend {
  public:
    // Starts curses on the given streams. Null when they are not a terminal
    // curses can drive, or one that cannot move its cursor; *refusal (when
    // asked for) then says which, in one line. Installs the handlers that
    // give the terminal back when the program is ended by a signal or crashes
    // (a signal found ignored stays ignored); the shutdown puts back what
    // each signal did before.
    static terminal_backend* start(std::FILE* out, std::FILE* in, const char** refusal = nullptr);

    void present(const screen_cell (&cells)[screen_rows][screen_cols], int cur_col,
                 int cur_row) override;
    // While the window is too small to show the screen, keys are dropped,
    // but for ESC looked for by a poll: something running (a transfer)
    // still stops on it.
    bool key_waiting() override;
    int wait_key() override;
    bool key_within_ms(int ms) override;
    void bell() override;
    int input_fd() override { return active_ ? input_fd_ : -1; }
    void shutdown() override;

    // True while the terminal is smaller than the 80x25 screen.
    bool too_small() const { return too_small_; }

    // The lines of the notice shown while the terminal is too small, words
    // wrapped to the given width.
    static std::vector<std::string> size_message_lines(int cols);

  private:
    // One input from curses: a key it decoded from a sequence, a character
    // of the locale, or a byte the locale cannot decode.
    struct input {
        enum kind_t { nothing, curses_key, character, undecodable } kind;
        int value;
    };

    terminal_backend() = default;
    void set_up_colours();
    void draw_cell(int row, int col, screen_cell c);
    int next_code(int timeout_ms);
    input read_input(int timeout_ms);
    input decode_bytes(int first);
    int translate(input in);
    int read_key(bool wait, bool polled);
    bool keeps(int key, bool polled) const { return !too_small_ || (polled && key == 27); }
    void check_input_lost(bool waited);
    void check_size();
    void show_size_message();

    bool active_ = false;
    int input_fd_ = -1;
    bool utf8_ = false;
    int colour_mode_ = 0;  // 0 none, 8 or 16 foreground colours
    bool too_small_ = false;
    bool shadow_valid_ = false;
    int empty_reads_ = 0;  // waits in a row that read nothing from a readable terminal
    screen_cell shadow_[screen_rows][screen_cols]{};
    int shadow_col_ = 0, shadow_row_ = 0;  // where the terminal's cursor was put last
    std::deque<int> pending_;  // keys read ahead, in the program's codes
    std::deque<int> unread_;   // curses codes read ahead while decoding a character
};
