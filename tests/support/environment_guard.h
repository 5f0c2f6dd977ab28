// Environment variables as a test sets them, put back as they were when the
// guard ends, however the test ends: the test binary runs every test in one
// process when shuffled, so a variable a test changes must not outlive it.
#pragma once

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

// The environment as a test sets it, put back at the end.
class environment_guard {
  public:
    explicit environment_guard(std::initializer_list<std::pair<const char*, const char*>> values) {
        for (const auto& [name, value] : values) {
            const char* old = std::getenv(name);
            saved_.push_back({name, old != nullptr, old ? old : ""});
            if (value)
                setenv(name, value, 1);
            else
                unsetenv(name);
        }
    }
    environment_guard(const environment_guard&) = delete;
    environment_guard& operator=(const environment_guard&) = delete;
    ~environment_guard() {
        for (const saved& s : saved_) {
            if (s.set)
                setenv(s.name, s.value.c_str(), 1);
            else
                unsetenv(s.name);
        }
    }

  private:
    struct saved {
        const char* name;
        bool set;
        std::string value;
    };
    std::vector<saved> saved_;
};
