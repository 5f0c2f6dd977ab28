/*
 * Keeps a fixed table of open ports that normal code shares with a signal handler, which takes no
 * mutex. The mutex guards which places are reserved; two atomics in each place, the descriptor and
 * the lock-file flag, decide who undoes what, since an exchange hands each to one taker only. Both
 * must be withdrawn before a place is freed, because freeing blanks the path the handler would
 * unlink.
 */
#include "platform/serial_open_ports.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>

namespace {

// More than a fleet of radios on one machine needs.
constexpr int max_open_ports = 64;
constexpr std::size_t lock_path_room = 4096;

using published_int = std::atomic<std::sig_atomic_t>;
static_assert(published_int::is_always_lock_free, "the signal path needs lock-free atomics");

struct open_port_place {
    published_int fd{-1};         // published last; -1 while nothing is to put back
    published_int lock_owned{0};  // 1 while the lock file is this place's to remove
    termios saved{};
    bool modem_lines = false;
    int saved_lines = 0;
    char lock_path[lock_path_room] = {};
};

open_port_place places[max_open_ports];
std::mutex places_mutex;
bool place_used[max_open_ports];

}  // namespace

int open_ports_reserve(const std::string& lock_path, int* err) {
    if (lock_path.size() >= lock_path_room) {
        *err = ENAMETOOLONG;
        return -1;
    }
    std::lock_guard<std::mutex> l(places_mutex);
    int free_place = -1;
    for (int i = 0; i < max_open_ports; ++i) {
        if (!place_used[i]) {
            // The search goes on past the first free place, since a later one may hold the same
            // device.
            if (free_place < 0) free_place = i;
        } else if (lock_path == places[i].lock_path) {
            *err = EBUSY;
            return -1;
        }
    }
    if (free_place < 0) {
        *err = EMFILE;
        return -1;
    }
    place_used[free_place] = true;
    std::memcpy(places[free_place].lock_path, lock_path.c_str(), lock_path.size() + 1);
    return free_place;
}

void open_ports_lock_taken(int slot) {
    places[slot].lock_owned.store(1, std::memory_order_release);
}

bool open_ports_lock_withdraw(int slot) {
    return places[slot].lock_owned.exchange(0, std::memory_order_acq_rel) == 1;
}

void open_ports_publish(int slot, const serial_open_record& record) {
    open_port_place& p = places[slot];
    p.saved = record.saved;
    p.modem_lines = record.modem_lines;
    p.saved_lines = record.saved_lines;
    // Stored last with release order, so a handler whose exchange sees this descriptor also sees
    // the three fields set above.
    p.fd.store(record.fd, std::memory_order_release);
}

bool open_ports_withdraw(int slot) {
    return places[slot].fd.exchange(-1, std::memory_order_acq_rel) >= 0;
}

void open_ports_free(int slot) {
    std::lock_guard<std::mutex> l(places_mutex);
    places[slot].lock_path[0] = '\0';
    place_used[slot] = false;
}

void open_ports_release_on_signal() {
    for (open_port_place& p : places) {
        const int fd = p.fd.exchange(-1, std::memory_order_acq_rel);
        if (fd >= 0) {
            restore_line_settings(fd, p.saved);
            put_modem_lines_back(fd, p.modem_lines, p.saved_lines);
            ioctl(fd, TIOCNXCL);
        }
        // Outside the descriptor test because the lock file is taken before the device is opened:
        // a place can own one while fd is still -1.
        if (p.lock_owned.exchange(0, std::memory_order_acq_rel) == 1) unlink(p.lock_path);
    }
}

int restore_line_settings(int fd, const termios& saved) {
    int r;
    while ((r = tcsetattr(fd, TCSANOW, &saved)) != 0 && errno == EINTR) {
    }
    return r;
}

void put_modem_lines_back(int fd, bool modem_lines, int saved_lines) {
    if (!modem_lines) return;
    int set = saved_lines & (TIOCM_DTR | TIOCM_RTS);
    // If only DTR was on, set holds DTR and clear holds RTS; other modem bits are in neither mask
    // and stay as they are.
    int clear = ~saved_lines & (TIOCM_DTR | TIOCM_RTS);
    if (set) ioctl(fd, TIOCMBIS, &set);
    if (clear) ioctl(fd, TIOCMBIC, &clear);
}
