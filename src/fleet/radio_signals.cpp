/*
 * Turns the first SIGINT, SIGTERM or SIGHUP into a flag and one byte in a pipe, so loops can poll
 * the flag and waits can watch the pipe's read end. The guard's constructor resets both and its
 * destructor puts the old handlers back. All of this state is file-wide, so two guards must not
 * live at once. Threads started under radio_signals_blocked inherit the blocked mask.
 */
#include "fleet/radio_signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include "platform/safe_write.h"
#include "platform/serial_port.h"

namespace {

constexpr int cancel_signals[] = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t requested = 0;
volatile std::sig_atomic_t wake_write_fd = -1;
int wake_fds[2] = {-1, -1};
constexpr int signal_count = sizeof cancel_signals / sizeof cancel_signals[0];
struct sigaction old_actions[signal_count];
bool installed[signal_count] = {};

void on_cancel(int sig) {
    if (requested != 0) {
        // Asked twice: every port let go, a file being saved taken back,
        // and out.
        serial_release_on_signal();
        safe_write_remove_on_signal();
        // _exit runs no destructors or exit handlers, which must not run inside a signal handler;
        // SIGTERM, 15, ends with 143.
        _exit(sig == SIGINT ? 130 : 128 + sig);
    }
    requested = sig;
    const int fd = wake_write_fd;
    if (fd >= 0) {
        const char c = 1;
        [[maybe_unused]] ssize_t n = write(fd, &c, 1);
    }
}

sigset_t cancel_set() {
    sigset_t s;
    sigemptyset(&s);
    for (int sig : cancel_signals) sigaddset(&s, sig);
    return s;
}

}  // namespace

radio_cancel_guard::radio_cancel_guard() {
    requested = 0;
    // Non-blocking, so the handler's write can't hang on a full pipe. Without a pipe the flag
    // still works and radio_cancel_fd gives -1.
    if (pipe2(wake_fds, O_CLOEXEC | O_NONBLOCK) != 0) wake_fds[0] = wake_fds[1] = -1;
    wake_write_fd = wake_fds[1];
    struct sigaction sa {};
    sa.sa_handler = on_cancel;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no restart: a prompt's wait ends at once
    for (int i = 0; i < signal_count; ++i) {
        // A signal the program was started with ignored (nohup, the
        // background of a script) stays ignored: it was not meant for us.
        installed[i] = sigaction(cancel_signals[i], nullptr, &old_actions[i]) == 0 &&
                       old_actions[i].sa_handler != SIG_IGN &&
                       sigaction(cancel_signals[i], &sa, nullptr) == 0;
    }
}

radio_cancel_guard::~radio_cancel_guard() {
    // Handlers go back before the pipe is closed, so a late signal can't write into a closed or
    // reused descriptor.
    for (int i = 0; i < signal_count; ++i)
        if (installed[i]) sigaction(cancel_signals[i], &old_actions[i], nullptr);
    wake_write_fd = -1;
    for (int& fd : wake_fds) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

bool radio_cancel_requested() {
    return requested != 0;
}

int radio_cancel_status() {
    const int sig = requested;
    return sig == 0 || sig == SIGINT ? 130 : 128 + sig;
}

int radio_cancel_fd() {
    return wake_fds[0];
}

radio_signals_blocked::radio_signals_blocked() {
    const sigset_t s = cancel_set();
    pthread_sigmask(SIG_BLOCK, &s, &old_);
}

radio_signals_blocked::~radio_signals_blocked() {
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
}
