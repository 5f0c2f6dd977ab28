// The one way the program ends with status 1: the terminal is given back
// first, so the message is readable on a normal screen.
#pragma once

[[noreturn]] void fatal_exit(const char* message);
