// Where the register is: the first of `--register FILE`, QOR_REGISTER,
// $XDG_DATA_HOME/qor/register.sqlite and ~/.local/share/qor/register.sqlite.
#pragma once

#include <string>

struct register_place {
    bool off = false;  // --no-register: nothing is recorded this run
    std::string path;  // the file, when not off
    std::string from;  // what named it: "--register", "QOR_REGISTER", "XDG_DATA_HOME", "HOME"
};

// Finds the register from the option's file (empty when not given) and
// --no-register (off). An empty variable counts as not set, and so does an
// XDG_DATA_HOME that is not an absolute path, as the base directory
// specification has it. False, with why, when no place can be found (no
// HOME either).
bool register_find(const std::string& option_path, bool off, register_place& place,
                   std::string& why);

// Whether two places name one register: one file, through whatever paths
// or links lead to it, or (for a place that is no file there is) the same
// words.
bool register_same_place(const std::string& a, const std::string& b);
