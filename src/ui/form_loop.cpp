/*
 * Repeats prompt, key and step until a key listed in commands, or a nonzero result from step,
 * gives the command to return.
 */
#include "ui/form_loop.h"

#include "ui/keys.h"
#include "ui/text_functions.h"

int run_form(const char* prompt, std::span<const command_key> commands,
             const std::function<int(int key)>& step) {
    for (;;) {
        help(prompt);
        const int key = read_char();
        // Listed keys are matched first, so step never sees them.
        for (const command_key& c : commands)
            if (c.key == key) return c.command;
        if (const int command = step(key)) return command;
    }
}
