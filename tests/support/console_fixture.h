// A console on scripted keys and a virtual clock, reset for every test.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "platform/console.h"
#include "platform/scripted_backend.h"
#include "platform/timing.h"

class console_test : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    void keys(std::initializer_list<int> k) { backend.push_keys(k); }
    void type(const std::string& text) { backend.push_text(text); }

    // Characters of a screen row from col, len cells; code 0 reads as a blank.
    static std::string text_at(int col, int row, int len);
    // The whole row.
    static std::string row_text(int row) { return text_at(1, row, screen_cols); }
    static int attr_at(int col, int row) { return console::cell_at(col, row).attr; }
    static int fg_at(int col, int row) { return attr_foreground(attr_at(col, row)); }
    static int bg_at(int col, int row) { return attr_background(attr_at(col, row)); }
    // Asserts text at a position in one pair of colours, cell by cell.
    static ::testing::AssertionResult shows(int col, int row, const std::string& text, int fg,
                                            int bg);
    // The help line with its trailing blanks removed.
    static std::string help_line();

    scripted_backend backend;
    virtual_timing clock;
};

inline constexpr int attr_of(int fg, int bg) {
    return attr_make(fg, bg);
}
