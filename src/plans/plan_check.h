// The checks of single values of a plan: every value goes through the
// check the form that edits it uses (the synthesizer grid of the frequency
// checks, the CTCSS range, the DPL code table, the forms' limits), and a
// value moved to what the radio can produce is a warning with both values.
#pragma once

#include <string>

#include "plans/plan_report.h"
#include "plans/plan_source.h"

// Where the cells stand and where messages go.
struct plan_checker {
    const std::string& file;
    plan_report& report;
    bool nearest = false;  // an off-grid frequency takes the nearest, with a warning

    void error(const plan_cell& c, const std::string& text) const;
    void unfit(const plan_cell& c, const std::string& text, plan_unfit kind,
               const std::string& reason) const;
    void warning(const plan_cell& c, const std::string& text) const;
};

// Each check reads one given cell and returns true with the value stored,
// or false with an error told; name is the field's name in messages unless
// the cell has a label of its own.

// How far a frequency may be from what the synthesizer makes and still be
// taken as that frequency (with a warning when the plan shows the move).
inline constexpr double grid_tolerance_hz = 100.0;

// MHz; empty or 0 is no frequency. Receive or transmit check. A value
// farther than grid_tolerance_hz from every frequency the radio makes is
// an error naming the nearest, unless pc.nearest.
bool check_frequency(const plan_checker& pc, const plan_cell& c, const char* name, bool receive,
                     float& out);
// Empty: none (type 0); "67.0": CTCSS (type 1); "D023": DPL (type 2).
bool check_tone(const plan_checker& pc, const plan_cell& c, const char* name, int& type,
                float& value);
bool check_flag(const plan_checker& pc, const plan_cell& c, const char* name, int& out);
bool check_number(const plan_checker& pc, const plan_cell& c, const char* name, int low, int high,
                  int& out);

// The name a cell goes by in messages.
std::string cell_name(const plan_cell& c, const char* name);
