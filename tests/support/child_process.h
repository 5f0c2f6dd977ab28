// Processes a test starts, always ended with the test: a failed assertion
// that leaves its test early must not leave a child behind (one holding a
// lock file in pause(), or a program waiting at a prompt).
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

// Kills (SIGKILL) and reaps the process at the end of its scope, unless it
// was reaped first (wait) or given up (release).
class child_guard {
  public:
    explicit child_guard(pid_t pid = -1) : pid_(pid) {}
    ~child_guard() { end(); }
    child_guard(const child_guard&) = delete;
    child_guard& operator=(const child_guard&) = delete;

    pid_t pid() const { return pid_; }
    void watch(pid_t pid) { pid_ = pid; }
    void release() { pid_ = -1; }

    // Waits for it to end by itself; its wait status, or -1.
    int wait() {
        int status = -1;
        if (pid_ <= 0) return status;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        return status;
    }

    // Kills it now and reaps it.
    void end() {
        if (pid_ <= 0) return;
        if (kill(pid_, SIGKILL) == 0)
            while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
            }
        pid_ = -1;
    }

  private:
    pid_t pid_;
};

// A process that lives until it is killed (live), or one that has already
// gone, its number free to name a dead lock owner. A live one is killed
// and reaped at the end of its scope, or by end().
struct child_process {
    pid_t pid = -1;

    explicit child_process(bool live) : live_(live) {
        pid = fork();
        if (pid == 0) {
            if (live) pause();
            _exit(0);
        }
        if (!live) waitpid(pid, nullptr, 0);
    }
    ~child_process() { end(); }
    child_process(const child_process&) = delete;
    child_process& operator=(const child_process&) = delete;

    void end() {
        if (!live_ || pid <= 0) return;
        if (kill(pid, SIGKILL) == 0)
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        live_ = false;
    }

  private:
    bool live_;
};
