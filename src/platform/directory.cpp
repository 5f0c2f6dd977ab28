/*
 * Turns directory entries and path names into sorted listings, DOS stamps and comparable
 * identities, using POSIX calls. A search reads and sorts the whole listing when it is built, so
 * stepping through it touches no disk. The path functions build on one link walk, which follows
 * symbolic links name by name: identities fall back on it when a plain stat finds nothing, and the
 * descriptor lookup examines the names it passed. No state is shared between calls, and failures
 * come back as false, an empty string, -1 or an unknown identity.
 */
#include "platform/directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr int dos_first_year = 1980;
constexpr int dos_last_year = dos_first_year + 127;

// The last part of a path: what follows its last '/'.
const char* last_name_part(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

bool is_hidden_name(const char* name) {
    return name[0] == '.';
}

// Links followed before a name counts as a loop.
constexpr int max_links = 40;

// readlink cuts a long target short without an error and adds no terminator, so only a count below
// the buffer size proves the whole target fitted. A full buffer is doubled and read again.
bool read_link(const std::string& path, std::string& target) {
    std::string buf(256, '\0');
    for (;;) {
        const ssize_t n = readlink(path.c_str(), buf.data(), buf.size());
        if (n < 0) return false;
        if (static_cast<std::size_t>(n) < buf.size()) {
            target.assign(buf.data(), static_cast<std::size_t>(n));
            return true;
        }
        buf.resize(buf.size() * 2);
    }
}

// last stays empty here, so same_identity compares two existing files by device and inode alone.
file_identity identity_from(const struct stat& st) {
    file_identity id;
    id.what = file_identity::kind::file;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    id.mode = st.st_mode;
    id.rdev = st.st_rdev;
    return id;
}

// N when name is one of the ways /proc gives this process's descriptor N.
int descriptor_in(const std::string& name) {
    const std::string prefixes[] = {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/",
                                    "/proc/" + std::to_string(getpid()) + "/fd/"};
    for (const std::string& prefix : prefixes) {
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string number = name.substr(prefix.size());
        // Nine digits at most keep std::stoi within int: 999999999 still fits, while a longer
        // number could throw.
        if (number.empty() || number.size() > 9 ||
            number.find_first_not_of("0123456789") != std::string::npos)
            return -1;
        return std::stoi(number);
    }
    return -1;
}

}  // namespace

unsigned short dos_date(const std::tm& local) {
    unsigned year = static_cast<unsigned>(local.tm_year + 1900 - dos_first_year);
    unsigned month = static_cast<unsigned>(local.tm_mon + 1);
    unsigned day = static_cast<unsigned>(local.tm_mday);
    // For 15 March 2024 the parts are 44, 3 and 15, giving 22528 + 96 + 15 = 22639. A year outside
    // 1980 to 2107 would wrap in its 7 bits, so dos_stamps limits it first.
    return static_cast<unsigned short>(((year & 0x7F) << 9) | ((month & 0x0F) << 5) | (day & 0x1F));
}

unsigned short dos_time(const std::tm& local) {
    unsigned hours = static_cast<unsigned>(local.tm_hour);
    unsigned minutes = static_cast<unsigned>(local.tm_min);
    // The stamp holds seconds in steps of two; a leap second 60 stays 58.
    unsigned halves = static_cast<unsigned>(std::min(local.tm_sec, 59)) / 2;
    // 13:45:30 gives 26624 + 1440 + 15 = 28079.
    return static_cast<unsigned short>(((hours & 0x1F) << 11) | ((minutes & 0x3F) << 5) |
                                       (halves & 0x1F));
}

dos_stamp_parts dos_stamp_decode(unsigned short date, unsigned short time) {
    return {
        .year_since_1900 = static_cast<unsigned>(date >> 9) + dos_first_year - 1900,
        .month = static_cast<unsigned>(date >> 5) & 0x0F,
        .day = static_cast<unsigned>(date) & 0x1F,
        .hours = time >> 11,
        .minutes = (time >> 5) & 0x3F,
        .seconds = (time & 0x1F) * 2,
    };
}

void dos_stamps(std::time_t t, unsigned short* date, unsigned short* time) {
    std::tm local{};
    if (!localtime_r(&t, &local)) local.tm_year = -1900;  // unreadable: the earliest stamp
    if (local.tm_year + 1900 < dos_first_year) {
        // Clearing the whole struct also zeroes the month and the time, so the result is 1 January
        // 1980, 00:00:00, with date stamp 33 and time stamp 0.
        local = std::tm{};
        local.tm_year = dos_first_year - 1900;
        local.tm_mday = 1;
    } else if (local.tm_year + 1900 > dos_last_year) {
        local = std::tm{};
        local.tm_year = dos_last_year - 1900;
        local.tm_mon = 11;
        local.tm_mday = 31;
        local.tm_hour = 23;
        local.tm_min = 59;
        local.tm_sec = 58;
    }
    *date = dos_date(local);
    *time = dos_time(local);
}

directory_search::directory_search(const char* dir) {
    DIR* d = opendir(dir);
    if (!d) return;
    int dfd = dirfd(d);
    while (dirent* e = readdir(d)) {
        if (is_hidden_name(e->d_name)) continue;
        struct stat st;
        // The name is looked up relative to the open directory, not the current one. Flag 0
        // follows links, so a dangling link, or a file removed since readdir, fails here and is
        // left out.
        if (fstatat(dfd, e->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
        found_file f;
        f.name = e->d_name;
        dos_stamps(st.st_mtime, &f.ff_fdate, &f.ff_ftime);
        files_.push_back(std::move(f));
    }
    closedir(d);
    std::sort(files_.begin(), files_.end(),
              [](const found_file& a, const found_file& b) { return a.name < b.name; });
}

bool directory_search::next(found_file& out) {
    if (next_ >= files_.size()) return false;
    out = files_[next_++];
    return true;
}

bool is_ordinary_file(const char* path) {
    // A path ending in '/' has an empty last part, which does not count as hidden; the stat below
    // decides.
    if (path[0] == '\0' || is_hidden_name(last_name_part(path))) return false;
    struct stat st;
    return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

std::string directory_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string current_directory() {
    std::string buf(256, '\0');
    for (;;) {
        if (getcwd(buf.data(), buf.size())) {
            buf.resize(std::strlen(buf.c_str()));
            return buf;
        }
        // Only ERANGE means the buffer was too small; with any other error a larger one would not
        // help.
        if (errno != ERANGE) return std::string();
        buf.resize(buf.size() * 2);
    }
}

bool same_file(const char* a, const char* b) {
    struct stat sa, sb;
    if (stat(a, &sa) != 0 || stat(b, &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool final_link_target(const std::string& path, std::string& out,
                       std::vector<std::string>* passed) {
    std::string p = path;
    for (int i = 0; i < max_links; ++i) {
        if (passed) passed->push_back(p);
        struct stat st;
        if (lstat(p.c_str(), &st) != 0) {
            // A missing name ends the walk successfully, since it is what a dangling link stands
            // for; other errors leave the answer untold.
            if (errno != ENOENT) return false;
            out = p;
            return true;
        }
        if (!S_ISLNK(st.st_mode)) {
            out = p;
            return true;
        }
        std::string link;
        if (!read_link(p, link) || link.empty()) return false;
        const std::size_t slash = p.rfind('/');
        // A relative target counts from the link's own directory: "a/b" holding "c" becomes "a/c".
        // An absolute target replaces the whole path.
        p = link[0] == '/' || slash == std::string::npos ? link : p.substr(0, slash + 1) + link;
    }
    errno = ELOOP;
    return false;
}

file_identity identity_of(const std::string& path) {
    struct stat st;
    if (path.empty()) return {};
    // stat sees through every kind of link, /proc's own included.
    if (stat(path.c_str(), &st) == 0) return identity_from(st);
    if (errno != ENOENT) return {};
    std::string target;
    if (!final_link_target(path, target)) return {};
    if (stat(target.c_str(), &st) == 0) return identity_from(st);
    const std::size_t slash = target.rfind('/');
    const std::string last = slash == std::string::npos ? target : target.substr(slash + 1);
    // A target ending in '/' leaves no last part, so it stays unknown, as does a name whose
    // directory is missing.
    if (last.empty() || stat(directory_of(target).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return {};
    file_identity id;
    id.what = file_identity::kind::new_name;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    id.last = last;
    return id;
}

file_identity identity_of_descriptor(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) return {};
    return identity_from(st);
}

bool same_identity(const file_identity& a, const file_identity& b) {
    // Two unknown identities never match, so a failed lookup cannot pass for the same file.
    if (a.what == file_identity::kind::unknown || a.what != b.what) return false;
    return a.dev == b.dev && a.ino == b.ino && a.last == b.last;
}

int descriptor_named_by(const std::string& path) {
    std::vector<std::string> passed;
    std::string target;
    // The result is ignored because the names passed matter even if the walk fails. /dev/stdout
    // may lead through /proc/self/fd/1 to a terminal, and only the middle name gives the
    // descriptor.
    final_link_target(path, target, &passed);
    if (passed.empty()) passed.push_back(path);
    for (const std::string& name : passed)
        if (const int fd = descriptor_in(name); fd >= 0) return fd;
    return -1;
}
