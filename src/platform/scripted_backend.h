// A console backend for tests: keys come from a list, the screen stays in
// memory. Waiting for a key the list does not hold is a test failure, never
// a hang: it throws script_exhausted, which the test framework reports.
#pragma once

#include <deque>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>

#include "platform/console.h"

struct script_exhausted : std::runtime_error {
    script_exhausted()
        : std::runtime_error("the program waited for a key that the test script does not hold") {}
};

class scripted_backend : public console_backend {
  public:
    // Keys in read_char's codes: ordinary codes 1..255 as themselves, the
    // extended keys as their codes 187..211 (scan code + 128).
    void push_keys(std::initializer_list<int> keys);
    // Each character of text as an ordinary key ("\r" is CR).
    void push_text(const std::string& text);
    // Keys typed while something is under way (a transfer): they stay unseen
    // until ready() holds; it is asked whenever the program looks for a key.
    void push_keys_when(std::function<bool()> ready, std::initializer_list<int> keys);
    std::size_t keys_left() const { return keys_.size(); }

    void present(const screen_cell (&)[screen_rows][screen_cols], int, int) override { ++presents; }
    bool key_waiting() override;
    int wait_key() override;
    void bell() override { ++bells; }
    void shutdown() override { ++shutdowns; }

    int presents = 0;
    int bells = 0;
    int shutdowns = 0;

  private:
    struct scripted_key {
        int code;
        std::function<bool()> ready;  // empty: there at once
    };
    static int backend_code(int key);
    bool front_ready() const;
    std::deque<scripted_key> keys_;
};
