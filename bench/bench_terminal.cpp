// Terminal figures: start-up of the real program to its first complete main
// screen, and the bytes the terminal backend writes for one restore of the
// main screen after a full-screen operation.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/terminal_backend.h"
#include "shell/main_menu.h"
#include "shell/menu_screens.h"

namespace {

using clock_type = std::chrono::steady_clock;

// Reads whatever the terminal side has written, waiting up to ms for more.
std::size_t drain(int fd, std::string* into, int ms) {
    std::size_t total = 0;
    char buf[8192];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0) break;
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        total += static_cast<std::size_t>(n);
        if (into) into->append(buf, static_cast<std::size_t>(n));
    }
    return total;
}

double startup_ms(const char* program) {
    int master = -1;
    winsize ws{25, 80, 0, 0};
    auto t0 = clock_type::now();
    pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid == 0) {
        setenv("TERM", "xterm-256color", 1);
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string seen;
    double ms = -1;
    while (clock_type::now() - t0 < std::chrono::seconds(5)) {
        drain(master, &seen, 5);
        if (seen.find("perform") != std::string::npos) {
            ms = std::chrono::duration<double, std::milli>(clock_type::now() - t0).count();
            break;
        }
    }
    (void)!write(master, "\x1b", 1);
    usleep(100000);
    (void)!write(master, "y", 1);
    drain(master, nullptr, 200);
    int status = 0;
    waitpid(pid, &status, 0);
    close(master);
    return ms;
}

int changed_cells(const unsigned char* a, const unsigned char* b) {
    int n = 0;
    for (int i = 0; i < screen_cols * screen_rows; ++i)
        if (a[2 * i] != b[2 * i] || a[2 * i + 1] != b[2 * i + 1]) ++n;
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    const char* program = argc > 1 ? argv[1] : "build/qor";
    std::vector<double> runs;
    for (int i = 0; i < 15; ++i) runs.push_back(startup_ms(program));
    std::sort(runs.begin(), runs.end());
    std::printf("start-up to first main screen: median %.2f ms, best %.2f ms, worst %.2f ms\n",
                runs[runs.size() / 2], runs.front(), runs.back());

    // The backend in this process, on a pseudo-terminal.
    int master, slave;
    winsize ws{25, 80, 0, 0};
    if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) return 1;
    setenv("TERM", "xterm-256color", 1);
    std::FILE* out = fdopen(slave, "w");
    std::FILE* in = fdopen(dup(slave), "r");
    terminal_backend* t = terminal_backend::start(out, in);
    if (!t) return 1;
    console::set_backend(t);
    // The menu's state, personality and image included, as the program's
    // entry keeps it: on the heap, handed down.
    auto ctx_owner = std::make_unique<menu_context>();
    menu_context& ctx = *ctx_owner;
    main_menu_start(ctx);
    console::present();
    std::size_t first = drain(master, nullptr, 50);

    unsigned char info[screen_buffer_size];
    draw_info_screen(info);
    console::present();
    std::size_t info_bytes = drain(master, nullptr, 50);
    restore_main_screen(ctx);
    console::present();
    std::size_t restore_bytes = drain(master, nullptr, 50);
    int cells = changed_cells(info, ctx.main_screen);
    t->shutdown();
    std::printf("first main screen: %zu bytes; info screen: %zu bytes\n", first, info_bytes);
    std::printf("restore of the main screen: %zu bytes for %d changed cells (%.2f bytes a cell)\n",
                restore_bytes, cells, static_cast<double>(restore_bytes) / cells);
    return 0;
}
