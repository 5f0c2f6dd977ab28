// The directory listing: the ordinary files of the current directory, 21 a
// page, each with its date and time, over the whole screen.
#pragma once

#include <cstddef>

// The most of the current directory path kept for the listing.
constexpr int cur_dir_max = 199;

// The directory path as the header line shows it: whole when it fits after
// "The current directory is " on one row, otherwise "..." and its end.
// cur_dir holds cur_dir_max + 1 characters.
void shown_directory(const char* path, char* cur_dir);

// Lists the files page by page, each page ending at a key; puts the screen,
// window, colours and cursor back as they were. Returns 0.
int disk_dir();
