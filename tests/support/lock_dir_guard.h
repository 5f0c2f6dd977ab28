// The lock directory for the length of a scope, and the one before it back
// at the end, however the test ends: no test leaves another one's lock
// files in a directory that is gone, or in the machine's /var/lock.
#pragma once

#include <string>

#include "platform/serial_lock.h"

class lock_dir_guard {
  public:
    // Keeps the lock directory as it is, to be put back at the end.
    lock_dir_guard() : old_(serial_lock_dir()) {}
    explicit lock_dir_guard(const std::string& dir) : old_(serial_lock_dir()) {
        serial_lock_set_dir(dir.c_str());
    }
    ~lock_dir_guard() { serial_lock_set_dir(old_.c_str()); }
    lock_dir_guard(const lock_dir_guard&) = delete;
    lock_dir_guard& operator=(const lock_dir_guard&) = delete;

  private:
    std::string old_;
};
