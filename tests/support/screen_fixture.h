// Golden screens: the whole 80x25 console kept as a readable text file (the
// format is described in tests/screens/README.md) and compared cell for
// cell, character, foreground, background and the cursor.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"

// The console as it stands: every cell and the cursor (absolute, 1-based).
struct screen_snapshot {
    screen_cell cells[screen_rows][screen_cols];
    int cursor_col = 1;
    int cursor_row = 1;
};

screen_snapshot take_snapshot();

// Writes glyph (a code page 437 byte) over cells from..to of a row, colours
// kept: for a part of a screen that differs from run to run and that the
// test checks on its own.
void mask_cells(screen_snapshot& shot, int row, int from_col, int to_col, unsigned char glyph);

// The fixture text of a snapshot; title becomes its first line.
std::string screen_fixture_text(const screen_snapshot& shot, const std::string& title);

// Compares the snapshot with the fixture at relative (under the tests' data
// directory); a failure shows every differing row, expected above actual,
// with a marker under each differing column. In update mode
// (QOR_GOLDEN_UPDATE=1) writes the fixture instead.
::testing::AssertionResult screen_matches_fixture(const screen_snapshot& shot,
                                                  const std::string& relative,
                                                  const std::string& title);
