#include "platform/safe_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

// Links followed before a name counts as a loop.
constexpr int max_links = 40;

std::string directory_of(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool read_link(const std::string& path, std::string& target) {
    std::string buf(256, '\0');
    for (;;) {
        ssize_t n = readlink(path.c_str(), buf.data(), buf.size());
        if (n < 0) return false;
        if (static_cast<std::size_t>(n) < buf.size()) {
            target.assign(buf.data(), static_cast<std::size_t>(n));
            return true;
        }
        buf.resize(buf.size() * 2);
    }
}

// The file a name finally stands for once its links are followed; it need
// not exist yet (a link may name a file still to be made).
bool final_target(const char* path, std::string& out) {
    std::string p = path;
    for (int i = 0; i < max_links; ++i) {
        struct stat st;
        if (lstat(p.c_str(), &st) != 0) {
            if (errno != ENOENT) return false;
            out = p;
            return true;
        }
        if (!S_ISLNK(st.st_mode)) {
            out = p;
            return true;
        }
        std::string link;
        if (!read_link(p, link)) return false;
        auto slash = p.rfind('/');
        p = link[0] == '/' || slash == std::string::npos ? link : p.substr(0, slash + 1) + link;
    }
    return false;
}

mode_t new_file_mode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

bool write_all(int fd, const unsigned char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The rename is on disk once the directory is; a failure here no longer
// puts the old file at risk, so it is not told.
void sync_directory(const std::string& dir) {
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

}  // namespace

save_result replace_file(const char* path, const unsigned char* data, std::size_t size) {
    std::string target;
    if (path[0] == '\0' || !final_target(path, target)) return save_result::cannot_create;
    struct stat st;
    bool exists = stat(target.c_str(), &st) == 0;
    if (exists && (!S_ISREG(st.st_mode) || access(target.c_str(), W_OK) != 0))
        return save_result::cannot_create;
    mode_t mode = exists ? (st.st_mode & 07777) : new_file_mode();

    std::string dir = directory_of(target);
    std::string tmp = dir + "/.qor_save_XXXXXX";
    int fd = mkstemp(tmp.data());
    if (fd < 0) return save_result::cannot_create;

    bool ok = fchmod(fd, mode) == 0;
    if (ok && exists && fchown(fd, st.st_uid, st.st_gid) != 0) {
        // Only the owner may be kept by whoever may change it; the
        // permissions above are what matters for the technician.
    }
    ok = ok && write_all(fd, data, size) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && rename(tmp.c_str(), target.c_str()) == 0;
    if (!ok) {
        unlink(tmp.c_str());
        return save_result::write_failed;
    }
    sync_directory(dir);
    return save_result::saved;
}
