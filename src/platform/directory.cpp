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

}  // namespace

unsigned short dos_date(const std::tm& local) {
    unsigned year = static_cast<unsigned>(local.tm_year + 1900 - dos_first_year);
    unsigned month = static_cast<unsigned>(local.tm_mon + 1);
    unsigned day = static_cast<unsigned>(local.tm_mday);
    return static_cast<unsigned short>(((year & 0x7F) << 9) | ((month & 0x0F) << 5) | (day & 0x1F));
}

unsigned short dos_time(const std::tm& local) {
    unsigned hours = static_cast<unsigned>(local.tm_hour);
    unsigned minutes = static_cast<unsigned>(local.tm_min);
    // The stamp holds seconds in steps of two; a leap second 60 stays 58.
    unsigned halves = static_cast<unsigned>(std::min(local.tm_sec, 59)) / 2;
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
        if (errno != ERANGE) return std::string();
        buf.resize(buf.size() * 2);
    }
}

bool same_file(const char* a, const char* b) {
    struct stat sa, sb;
    if (stat(a, &sa) != 0 || stat(b, &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}
