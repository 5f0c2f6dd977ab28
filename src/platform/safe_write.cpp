#include "platform/safe_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "platform/directory.h"

namespace {

// Links followed before a name counts as a loop.
constexpr int max_links = 40;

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

// The temporary file being written, for the signal path: a fixed buffer
// and a flag, since a signal may come at any moment.
char pending_temp[4096];
volatile std::sig_atomic_t pending_set = 0;

// Makes the temporary file in dir and publishes its name to the signal
// path. No signal is taken between the file's creation and the
// publication, so a kill can never leave an unnamed temporary file.
int make_temp(const std::string& dir, std::string& tmp) {
    tmp = dir + "/.qor_save_XXXXXX";
    sigset_t all, old;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &old);
    const int fd = mkstemp(tmp.data());
    const int err = errno;
    if (fd >= 0 && tmp.size() < sizeof pending_temp) {
        std::memcpy(pending_temp, tmp.c_str(), tmp.size() + 1);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        pending_set = 1;
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
    errno = err;
    return fd;
}

// Once the temporary file is renamed or removed. A signal just before this
// removes a name that no longer exists, which does no harm.
void forget_temp() {
    pending_set = 0;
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

// Where the new file goes and what stands there now.
struct destination {
    std::string target;   // the name the new file takes
    bool exists = false;  // a file to replace stands there; st is its status
    struct stat st {};
};

bool find_destination(const char* path, link_handling links, destination& d) {
    if (path[0] == '\0') return false;
    if (links == link_handling::replace_target) {
        if (!final_target(path, d.target)) return false;
        d.exists = stat(d.target.c_str(), &d.st) == 0;
        return true;
    }
    // The name itself is replaced: a link there is no file to keep.
    d.target = path;
    if (lstat(path, &d.st) != 0) return errno == ENOENT;
    d.exists = !S_ISLNK(d.st.st_mode);
    return true;
}

// A directory, a device or a file the user may not write is never replaced.
bool file_refused(const destination& d) {
    return d.exists && (!S_ISREG(d.st.st_mode) || access(d.target.c_str(), W_OK) != 0);
}

}  // namespace

save_result replace_file(const char* path, const unsigned char* data, std::size_t size,
                         link_handling links) {
    destination d;
    if (!find_destination(path, links, d) || file_refused(d)) return save_result::cannot_create;
    const mode_t mode = d.exists ? (d.st.st_mode & 07777) : new_file_mode();

    const std::string dir = directory_of(d.target);
    std::string tmp;
    const int fd = make_temp(dir, tmp);
    if (fd < 0) return save_result::cannot_create;

    bool ok = fchmod(fd, mode) == 0;
    if (ok && d.exists && fchown(fd, d.st.st_uid, d.st.st_gid) != 0) {
        // Only the owner may be kept by whoever may change it; the
        // permissions above are what matters for the technician.
    }
    ok = ok && write_all(fd, data, size) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && rename(tmp.c_str(), d.target.c_str()) == 0;
    if (!ok) {
        unlink(tmp.c_str());
        forget_temp();
        return save_result::write_failed;
    }
    forget_temp();
    sync_directory(dir);
    return save_result::saved;
}

bool directory_not_writable(const char* path, link_handling links) {
    destination d;
    if (!find_destination(path, links, d) || file_refused(d)) return false;
    if (access(directory_of(d.target).c_str(), W_OK | X_OK) == 0) return false;
    return errno == EACCES || errno == EPERM || errno == EROFS;
}

void safe_write_remove_on_signal() {
    if (pending_set == 0) return;
    pending_set = 0;
    unlink(pending_temp);
}
