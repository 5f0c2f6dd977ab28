// A fresh temporary directory for one test, removed with everything in it
// afterwards, by the process that made it only: a death test's child that
// ends through exit() runs the destructors of the parent's long-lived
// directories (the lock directory every test shares) and must leave them.
// enter() makes it the current directory until the end of the test, for
// the operations that work on the current directory.
#pragma once

#include <string>
#include <vector>

class scratch_dir {
  public:
    scratch_dir();
    ~scratch_dir();
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    void enter();

    // Small file helpers for fixtures.
    void write(const std::string& name, const std::vector<unsigned char>& bytes) const;
    void write(const std::string& name, const std::string& text) const;
    std::vector<unsigned char> read(const std::string& name) const;
    std::string read_text(const std::string& name) const;

  private:
    std::string path_;
    std::string old_cwd_;
    int owner_;  // the process that made it
};
