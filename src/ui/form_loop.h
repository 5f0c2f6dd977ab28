// The one key loop every form runs: the form's prompt on the help line, a
// key; a key of the form's command table ends the loop with its command,
// any other key is one step of the form's state machine.
#pragma once

#include <functional>
#include <span>

// A key that ends a form at once, before any field is touched, and the
// command it gives.
struct command_key {
    int key;
    int command;
};

// Runs the form until a command key, or until step (given every other key)
// returns a command other than 0. Returns that command.
int run_form(const char* prompt, std::span<const command_key> commands,
             const std::function<int(int key)>& step);
