// The configuration report: the whole personality as a readable text file
// next to the data file, for printing or viewing with the system's tools.
#pragma once

#include <string>

#include "encoding/personality.h"

// The report name holds the data-file name, cut, and ".txt".
constexpr int report_name_max = 63;

// The report name of a data file: the name cut before the first '.' of its
// last path part, then ".txt" ("radio.rad" -> "radio.txt", "fleet" ->
// "fleet.txt", "../data/radio.rad" -> "../data/radio.txt"). report_name
// holds report_name_max + 1 characters.
void report_file_name(const char* data_file, char* report_name);

// The notice box at columns 12..50, rows 12..21 with its texts, and the
// hint on the help line. Leaves the box as the window, in its colours.
void draw_txt_file_screen(const char* report_name);

// Writes the report of p for the data file named filename, waits for a key
// and puts the console state back. A report that cannot be written is told
// on the help line with a beep; p is only read. A report never
// replaces a data file of this radio (the current one or any other): that
// is refused on the help line with the beep. Returns 0.
int wrt_cfg(const char* filename, const personality& p);

// The report's text of p, the very text wrt_cfg writes (dated now).
std::string config_report_text(const personality& p);
