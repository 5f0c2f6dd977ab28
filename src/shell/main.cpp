// The radio programming tool: one personality, edited on 80x25 forms.
#include <clocale>
#include <cstdio>

#include "cli/cli.h"
#include "platform/terminal_backend.h"
#include "platform/timing.h"
#include "shell/main_menu.h"

static menu_context ctx;

int main(int argc, char** argv) {
    // Characters follow the user's locale; numbers are always read and
    // written with a decimal point.
    std::setlocale(LC_CTYPE, "");
    // With a command, one command runs and the program ends; the screen is
    // never touched.
    if (argc > 1) return cli_main(argc, argv);
    const char* refusal = nullptr;
    terminal_backend* terminal = terminal_backend::start(stdout, stdin, &refusal);
    if (!terminal) {
        std::fprintf(stderr, "qor: %s\n", refusal);
        return 1;
    }
    console::set_backend(terminal);
    int status = main_menu(ctx);
    terminal->shutdown();
    return status;
}
