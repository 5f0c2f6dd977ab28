// The radio programming tool: one personality, edited on 80x25 forms.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <memory>

#include "cli/cli.h"
#include "platform/terminal_backend.h"
#include "platform/timing.h"
#include "shell/main_menu.h"

// A standard descriptor the program was started without is opened on
// /dev/null, so that no file opened later (a log, a trace, a port) takes
// its number and receives what is meant for the person.
static void fill_standard_descriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int opened = open("/dev/null", O_RDWR | O_NOCTTY);
        if (opened < 0) return;
        if (opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

int main(int argc, char** argv) {
    fill_standard_descriptors();
    // Progress and messages are never what the program is for: a reader of
    // standard output or error that has gone makes those writes fail
    // (EPIPE), and a transfer under way goes on to its end.
    std::signal(SIGPIPE, SIG_IGN);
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
    // The one personality of the run lives here, with the menu's screens.
    const auto ctx = std::make_unique<menu_context>();
    int status = main_menu(*ctx);
    terminal->shutdown();
    return status;
}
