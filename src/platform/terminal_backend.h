// The real terminal: mirrors the in-memory screen onto it through curses and
// turns its input into keys. The only code that knows about curses.
#pragma once

#include <cstdio>
#include <deque>

#include "platform/console.h"

class terminal_backend : public console_backend {
  public:
    // Starts curses on the given streams; null when they are not a terminal
    // curses can drive. Installs the handlers that give the terminal back
    // when the program is ended by a signal or crashes.
    static terminal_backend* start(std::FILE* out, std::FILE* in);

    void present(const screen_cell (&cells)[screen_rows][screen_cols], int cur_col,
                 int cur_row) override;
    bool key_waiting() override;
    int wait_key() override;
    void bell() override;
    int input_fd() override { return active_ ? input_fd_ : -1; }
    void shutdown() override;

    // True while the terminal is smaller than the 80x25 screen.
    bool too_small() const { return too_small_; }

  private:
    terminal_backend() = default;
    void set_up_colours();
    void draw_cell(int row, int col, screen_cell c);
    int translate(int result, unsigned wch);
    int read_key(bool wait);
    void check_size();
    void show_size_message();

    bool active_ = false;
    int input_fd_ = -1;
    bool utf8_ = false;
    int colour_mode_ = 0;  // 0 none, 8 or 16 foreground colours
    bool too_small_ = false;
    bool shadow_valid_ = false;
    screen_cell shadow_[screen_rows][screen_cols]{};
    std::deque<int> pending_;
};
