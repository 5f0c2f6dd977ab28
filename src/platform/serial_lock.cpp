#include "platform/serial_lock.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/directory.h"

namespace {

constexpr const char* default_dir = "/var/lock";
constexpr const char* dir_variable = "QOR_LOCK_DIR";

std::mutex dir_mutex;
std::string dir_override;

std::atomic<void (*)(const char*)> notice_function{nullptr};
std::atomic<bool> notice_given{false};
std::atomic<unsigned> temp_counter{0};

// The highest process number Linux can give (one below PID_MAX_LIMIT on
// 64-bit machines): a binary number above it is no process's.
constexpr long highest_pid = 4 * 1024 * 1024 - 1;

// A lock file longer than this is no lock file of any serial program.
constexpr std::size_t longest_lock = 4096;

// The number of the text form, or -1 when the bytes are not that form.
long text_pid(const char* bytes, std::size_t size) {
    std::size_t i = 0;
    while (i < size && bytes[i] == ' ') ++i;
    const std::size_t digits = i;
    long pid = 0;
    for (; i < size && bytes[i] >= '0' && bytes[i] <= '9'; ++i) {
        if (pid > (INT_MAX - (bytes[i] - '0')) / 10) return -1;  // no process has it
        pid = pid * 10 + (bytes[i] - '0');
    }
    if (i == digits) return -1;
    for (; i < size; ++i)
        if (bytes[i] != '\n' && bytes[i] != '\r' && bytes[i] != ' ') return -1;
    return pid > 0 ? pid : -1;
}

// Whether the bytes are text at all: the binary form is tried only on
// bytes that are not.
bool looks_like_text(const char* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i)
        if (!(bytes[i] == ' ' || bytes[i] == '\n' || bytes[i] == '\r' ||
              (bytes[i] >= '0' && bytes[i] <= '9')))
            return false;
    return true;
}

// What a lock file says: the process number it holds for (> 0), 0 when
// there is no such file, -1 when it names no process.
int lock_file_pid(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? 0 : -1;
    char buf[longest_lock + 1];
    std::size_t size = 0;
    for (;;) {
        const ssize_t n = read(fd, buf + size, sizeof buf - size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n < 0) size = 0;  // unreadable: names nobody this program can see
            break;
        }
        size += static_cast<std::size_t>(n);
        if (size == sizeof buf) break;
    }
    close(fd);
    if (size > longest_lock) return -1;
    return serial_lock_owner(buf, size);
}

bool alive(int pid) {
    return kill(pid, 0) == 0 || errno == EPERM;
}

// 0 when nobody live holds the file, else the holder as serial_lock_holder
// gives it.
int live_holder(const std::string& lock_path) {
    int pid = lock_file_pid(lock_path);
    if (pid == 0 || pid == -1) return pid;
    return alive(pid) ? pid : 0;
}

void tell_unwritable(const std::string& dir, int err) {
    if (notice_given.exchange(true)) return;
    auto notice = notice_function.load();
    if (!notice) return;
    char text[512];
    std::snprintf(text, sizeof text,
                  "cannot write lock files in %s (%s); ports are held by their exclusive open "
                  "alone",
                  dir.c_str(), std::strerror(err));
    notice(text);
}

// Writes this process's number as a lock file holds it: ten characters
// and a newline. False unless the whole of it was written.
bool write_own_pid(int fd) {
    char text[16];
    int len = std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(getpid()));
    return write(fd, text, static_cast<std::size_t>(len)) == len;
}

// A whole lock file for this process under a temporary name beside the
// lock: linked to the lock's name, it appears complete or not at all.
// Empty (errno set) when the directory cannot be written.
std::string write_temporary(const std::string& dir) {
    char name[64];
    std::snprintf(name, sizeof name, "/LTMP.%d.%u", static_cast<int>(getpid()),
                  temp_counter.fetch_add(1));
    std::string temp = dir + name;
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return {};
    bool ok = write_own_pid(fd);
    int err = errno;
    ok = close(fd) == 0 && ok;
    if (!ok) {
        unlink(temp.c_str());
        errno = err ? err : EIO;
        return {};
    }
    return temp;
}

// Where the file system has no hard links: created exclusively and written.
int create_in_place(const std::string& lock_path) {
    int fd = open(lock_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return errno;
    bool ok = write_own_pid(fd);
    ok = close(fd) == 0 && ok;
    if (ok) return 0;
    unlink(lock_path.c_str());
    return EIO;
}

}  // namespace

int serial_lock_owner(const char* bytes, std::size_t size) {
    if (size == 0) return -1;
    const long text = text_pid(bytes, size);
    if (text > 0) return static_cast<int>(text);
    if (size != sizeof(std::int32_t) || looks_like_text(bytes, size)) return -1;
    std::int32_t pid = 0;
    std::memcpy(&pid, bytes, sizeof pid);
    return pid > 0 && pid <= highest_pid ? static_cast<int>(pid) : -1;
}

std::string serial_lock_dir() {
    {
        std::lock_guard<std::mutex> l(dir_mutex);
        if (!dir_override.empty()) return dir_override;
    }
    const char* v = std::getenv(dir_variable);
    return v && *v ? v : default_dir;
}

void serial_lock_set_dir(const char* dir) {
    std::lock_guard<std::mutex> l(dir_mutex);
    dir_override = dir ? dir : "";
}

std::string serial_lock_path(const char* device_path) {
    if (!device_path) return {};
    char real[PATH_MAX];
    if (!realpath(device_path, real)) return {};
    std::string name = real;
    if (name.rfind("/dev/", 0) == 0) {
        name.erase(0, 5);
        for (char& c : name)
            if (c == '/') c = '_';
    } else {
        name.erase(0, name.rfind('/') + 1);
    }
    return serial_lock_dir() + "/LCK.." + name;
}

int serial_lock_holder(const char* device_path) {
    std::string path = serial_lock_path(device_path);
    return path.empty() ? 0 : live_holder(path);
}

serial_lock_result serial_lock_take(const std::string& lock_path, int* holder) {
    int dummy = 0;
    if (!holder) holder = &dummy;
    *holder = 0;
    const std::string dir = directory_of(lock_path);
    // A few rounds: a stale lock removed here may be taken by another
    // program before this one links its own.
    for (int round = 0; round < 4; ++round) {
        std::string temp = write_temporary(dir);
        if (temp.empty()) {
            int err = errno;
            if ((*holder = live_holder(lock_path)) != 0) return serial_lock_result::held;
            tell_unwritable(dir, err);
            return serial_lock_result::unwritable;
        }
        int err = link(temp.c_str(), lock_path.c_str()) == 0 ? 0 : errno;
        unlink(temp.c_str());
        if (err != 0 && err != EEXIST) err = create_in_place(lock_path);
        if (err == 0) return serial_lock_result::taken;
        if (err != EEXIST) {
            tell_unwritable(dir, err);
            return serial_lock_result::unwritable;
        }
        int pid = lock_file_pid(lock_path);
        if (pid == -1 || (pid > 0 && alive(pid))) {
            *holder = pid;
            return serial_lock_result::held;
        }
        if (pid > 0) unlink(lock_path.c_str());  // its process is gone
    }
    *holder = live_holder(lock_path);
    return serial_lock_result::held;
}

void serial_lock_remove(const std::string& lock_path) {
    if (lock_path.empty()) return;
    if (lock_file_pid(lock_path) == static_cast<int>(getpid())) unlink(lock_path.c_str());
}

void serial_lock_set_notice(void (*notice)(const char* text)) {
    notice_function.store(notice);
    notice_given.store(false);
}
