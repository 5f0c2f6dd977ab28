// The ways the program ends other than through its menu. The terminal is
// given back first, so a message is readable on a normal screen.
#pragma once

// Ends with status 1 and the message on the standard output.
[[noreturn]] void fatal_exit(const char* message);

// The terminal is gone (its input ended, or reading it failed): the program
// ends as a hang-up ends it, with status 129, any open serial port let go
// first.
[[noreturn]] void hang_up_exit();
