/*
 * Settles on the register's place by trying sources in falling priority, the first usable one
 * ending the search, and compares two places by file identity; nothing here opens or creates a
 * file.
 */
#include "register/register_place.h"

#include <sys/stat.h>

#include <cstdlib>

namespace {

std::string variable(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

}  // namespace

bool register_find(const std::string& option_path, bool off, register_place& place,
                   std::string& why) {
    // Clears what an earlier call left, so a reused place cannot keep a stale off or path.
    place = register_place{};
    if (off) {
        place.off = true;
        place.from = "--no-register";
        return true;
    }
    if (!option_path.empty()) {
        place.path = option_path;
        place.from = "--register";
        return true;
    }
    if (std::string named = variable("QOR_REGISTER"); !named.empty()) {
        place.path = named;
        place.from = "QOR_REGISTER";
        return true;
    }
    constexpr const char* file = "/qor/register.sqlite";
    // A relative value such as "data" falls through to HOME; "/d" gives /d/qor/register.sqlite.
    if (std::string data = variable("XDG_DATA_HOME"); !data.empty() && data.front() == '/') {
        place.path = data + file;
        place.from = "XDG_DATA_HOME";
        return true;
    }
    if (std::string home = variable("HOME"); !home.empty()) {
        place.path = home + "/.local/share" + file;
        place.from = "HOME";
        return true;
    }
    why = "no HOME to keep the register in; name one with --register FILE or QOR_REGISTER";
    return false;
}

bool register_same_place(const std::string& a, const std::string& b) {
    struct stat at {
    }, bt{};
    // stat follows links, so device and inode together identify the file; if either stat fails,
    // "r.db" and "./r.db" compare as different.
    if (stat(a.c_str(), &at) == 0 && stat(b.c_str(), &bt) == 0)
        return at.st_dev == bt.st_dev && at.st_ino == bt.st_ino;
    return a == b;
}
