/*
 * The constructor makes the directory and notes the process, enter() notes the place it leaves,
 * and the destructor goes back there before it removes the tree. Failures are reported as nonfatal
 * test failures, so the test carries on after one.
 */
#include "support/scratch_dir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

scratch_dir::scratch_dir() : owner_(static_cast<int>(getpid())) {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/qor_test_XXXXXX";
    // mkdtemp replaces the six X's in the string itself, so the path is taken only after the call.
    if (!mkdtemp(tmpl.data())) ADD_FAILURE() << "cannot make a temporary directory";
    path_ = tmpl;
}

scratch_dir::~scratch_dir() {
    if (static_cast<int>(getpid()) != owner_) return;
    if (!old_cwd_.empty() && chdir(old_cwd_.c_str()) != 0) ADD_FAILURE() << "cannot go back";
    // The error_code forms keep a file system error from throwing out of the destructor.
    std::error_code ec;
    // Permissions a test took away must not keep the directory alive.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

void scratch_dir::enter() {
    // Only the first call notes the place; a second would otherwise record the scratch directory
    // as the one to go back to.
    if (old_cwd_.empty()) old_cwd_ = std::filesystem::current_path().string();
    if (chdir(path_.c_str()) != 0) ADD_FAILURE() << "cannot enter " << path_;
}

void scratch_dir::write(const std::string& name, const std::vector<unsigned char>& bytes) const {
    std::ofstream f(*this / name, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
    if (!f) ADD_FAILURE() << "cannot write " << name;
}

void scratch_dir::write(const std::string& name, const std::string& text) const {
    write(name, std::vector<unsigned char>(text.begin(), text.end()));
}

// A file that cannot be opened reads as empty, with no failure reported.
std::vector<unsigned char> scratch_dir::read(const std::string& name) const {
    std::ifstream f(*this / name, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(f), {});
}

std::string scratch_dir::read_text(const std::string& name) const {
    auto bytes = read(name);
    return std::string(bytes.begin(), bytes.end());
}
