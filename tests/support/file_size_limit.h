// A file size limit for the length of a scope, with SIGXFSZ ignored, so a
// write past it fails with EFBIG as a full disk's would, for every user,
// root included. The old limit and the old handler come back at the end.
#pragma once

#include <sys/resource.h>

#include <csignal>

class file_size_limit {
  public:
    explicit file_size_limit(rlim_t bytes) {
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        had_limit_ = getrlimit(RLIMIT_FSIZE, &old_limit_) == 0;
        rlimit small = old_limit_;
        small.rlim_cur = bytes;
        set_ = had_limit_ && setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~file_size_limit() { lift(); }
    file_size_limit(const file_size_limit&) = delete;
    file_size_limit& operator=(const file_size_limit&) = delete;

    // Whether the limit holds; a test asserts it before writing.
    bool holds() const { return set_; }

    // The old limit and handler back before the scope ends (before the
    // test looks at what was written, say).
    void lift() {
        if (had_limit_) setrlimit(RLIMIT_FSIZE, &old_limit_);
        if (old_handler_ != SIG_ERR) std::signal(SIGXFSZ, old_handler_);
        had_limit_ = false;
        old_handler_ = SIG_ERR;
    }

  private:
    rlimit old_limit_{};
    bool had_limit_ = false;
    bool set_ = false;
    void (*old_handler_)(int) = SIG_ERR;
};
