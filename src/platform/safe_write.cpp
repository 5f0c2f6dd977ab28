#include "platform/safe_write.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/directory.h"

namespace {

mode_t new_file_mode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// The temporary files being written, for the signal path: fixed buffers
// and flags, since a signal may come at any moment. A command may hold a
// few at once (outputs that change together).
constexpr int temp_slots = 4;
char pending_temp[temp_slots][4096];
volatile std::sig_atomic_t pending_set[temp_slots] = {};

// Makes the temporary file in dir and publishes its name to the signal
// path in a free slot, which is given back (-1 when none was free). No
// signal is taken between the file's creation and the publication, so a
// kill can never leave an unnamed temporary file.
int make_temp(const std::string& dir, std::string& tmp, int& slot) {
    tmp = dir + "/.qor_save_XXXXXX";
    slot = -1;
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old);
    const int fd = mkstemp(tmp.data());
    const int err = errno;
    if (fd >= 0 && tmp.size() < sizeof pending_temp[0]) {
        static std::mutex slots_mutex;  // threads of one program may save at once
        std::lock_guard<std::mutex> l(slots_mutex);
        for (int i = 0; i < temp_slots && slot < 0; ++i)
            if (pending_set[i] == 0) slot = i;
        if (slot >= 0) {
            std::memcpy(pending_temp[slot], tmp.c_str(), tmp.size() + 1);
            std::atomic_signal_fence(std::memory_order_seq_cst);
            pending_set[slot] = 1;
        }
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    errno = err;
    return fd;
}

// Once the temporary file is renamed or removed. A signal just before this
// removes a name that no longer exists, which does no harm.
void forget_temp(int slot) {
    if (slot >= 0) pending_set[slot] = 0;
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
        if (!final_link_target(path, d.target)) return false;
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

file_replacement::~file_replacement() {
    abandon();
}

save_result file_replacement::prepare(const char* path, const unsigned char* data, std::size_t size,
                                      link_handling links) {
    abandon();
    destination d;
    if (!find_destination(path, links, d) || file_refused(d)) return save_result::cannot_create;
    const mode_t mode = d.exists ? (d.st.st_mode & 07777) : new_file_mode();

    const std::string dir = directory_of(d.target);
    std::string tmp;
    int slot = -1;
    const int fd = make_temp(dir, tmp, slot);
    if (fd < 0) return save_result::cannot_create;

    bool ok = fchmod(fd, mode) == 0;
    if (ok && d.exists && fchown(fd, d.st.st_uid, d.st.st_gid) != 0) {
        // Only the owner may be kept by whoever may change it; the
        // permissions above are what matters for the technician.
    }
    ok = ok && write_all(fd, data, size) && fsync(fd) == 0;
    const int err = errno;
    ok = close(fd) == 0 && ok;
    if (!ok) {
        unlink(tmp.c_str());
        forget_temp(slot);
        errno = err;
        return save_result::write_failed;
    }
    target_ = d.target;
    directory_ = dir;
    temp_ = tmp;
    slot_ = slot;
    return save_result::saved;
}

save_result file_replacement::commit() {
    if (temp_.empty()) return save_result::write_failed;
    if (rename(temp_.c_str(), target_.c_str()) != 0) {
        const int err = errno;
        abandon();
        errno = err;
        return save_result::write_failed;
    }
    forget_temp(slot_);
    temp_.clear();
    sync_directory(directory_);
    return save_result::saved;
}

void file_replacement::abandon() {
    if (temp_.empty()) return;
    unlink(temp_.c_str());
    forget_temp(slot_);
    temp_.clear();
}

save_result replace_file(const char* path, const unsigned char* data, std::size_t size,
                         link_handling links) {
    file_replacement r;
    const save_result prepared = r.prepare(path, data, size, links);
    return prepared == save_result::saved ? r.commit() : prepared;
}

bool directory_not_writable(const char* path, link_handling links) {
    destination d;
    if (!find_destination(path, links, d) || file_refused(d)) return false;
    if (access(directory_of(d.target).c_str(), W_OK | X_OK) == 0) return false;
    return errno == EACCES || errno == EPERM || errno == EROFS;
}

void safe_write_remove_on_signal() {
    for (int i = 0; i < temp_slots; ++i) {
        if (pending_set[i] == 0) continue;
        pending_set[i] = 0;
        unlink(pending_temp[i]);
    }
}
