// The radio programming tool: one personality, edited on 80x25 forms.
#include <clocale>
#include <cstdio>

#include "platform/terminal_backend.h"
#include "platform/timing.h"
#include "shell/main_menu.h"

static menu_context ctx;

int main() {
    // Characters follow the user's locale; numbers are always read and
    // written with a decimal point.
    std::setlocale(LC_CTYPE, "");
    terminal_backend* terminal = terminal_backend::start(stdout, stdin);
    if (!terminal) {
        std::fputs("qor: this program needs a terminal\n", stderr);
        return 1;
    }
    console::set_backend(terminal);
    int status = main_menu(ctx);
    terminal->shutdown();
    return status;
}
