// A simulated radio on a pseudo-terminal, so that programming and reading
// can be tried without a radio. Prints the device path on its first line;
// point QOR_COM1 (or another port) at it, or at the --link path.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sim_radio.h"

namespace {

struct options {
    const char* link = nullptr;
    const char* image = nullptr;
    const char* save = nullptr;
    const char* log = nullptr;
    long baud = 1200;
    bool fast = false;
    sim::faults fault;
};

constexpr const char* usage =
    "usage: qor-radio-sim [--link PATH] [--image FILE] [--save FILE] [--log FILE]\n"
    "                     [--baud N | --fast] [--stop-after N] [--bad-terminator]\n"
    "                     [--lower-case] [--shuffled] [--bad-address] [--silent]\n";

volatile std::sig_atomic_t stop_requested = 0;
void on_signal(int) {
    stop_requested = 1;
}

std::uint64_t now_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000u + ts.tv_nsec;
}

bool number(const char* s, long* out) {
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(s, &end, 10);
    if (errno != 0 || end == s || *end != '\0' || v < 0) return false;
    *out = v;
    return true;
}

bool parse(int argc, char** argv, options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        bool has_value = i + 1 < argc;
        if (a == "--fast")
            o.fast = true;
        else if (a == "--bad-terminator")
            o.fault.bad_terminator = true;
        else if (a == "--lower-case")
            o.fault.lower_case = true;
        else if (a == "--shuffled")
            o.fault.shuffled = true;
        else if (a == "--bad-address")
            o.fault.bad_address = true;
        else if (a == "--silent")
            o.fault.silent = true;
        else if (!has_value)
            return false;
        else if (a == "--link")
            o.link = argv[++i];
        else if (a == "--image")
            o.image = argv[++i];
        else if (a == "--save")
            o.save = argv[++i];
        else if (a == "--log")
            o.log = argv[++i];
        else if (a == "--baud") {
            if (!number(argv[++i], &o.baud) || o.baud == 0) return false;
        } else if (a == "--stop-after") {
            if (!number(argv[++i], &o.fault.stop_after)) return false;
        } else
            return false;
    }
    return true;
}

bool load_image(const char* path, unsigned char* memory) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    std::size_t n = std::fread(memory, 1, sim::memory_size, f);
    bool exact = n == sim::memory_size && std::fgetc(f) == EOF;
    std::fclose(f);
    return exact;
}

// Written whole under a temporary name first, so a reader never sees half.
bool save_image(const char* path, const unsigned char* memory) {
    std::string tmp = std::string(path) + ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(memory, 1, sim::memory_size, f) == sim::memory_size;
    ok = std::fclose(f) == 0 && ok;
    return ok && std::rename(tmp.c_str(), path) == 0;
}

// The link points at the pseudo-terminal; an old link from an earlier run is
// replaced, anything else at that path is left alone.
bool make_link(const char* link, const char* target) {
    struct stat st {};
    if (lstat(link, &st) == 0) {
        if (!S_ISLNK(st.st_mode)) return false;
        unlink(link);
    }
    return symlink(target, link) == 0;
}

class simulator {
  public:
    simulator(const options& o, int master) : o_(o), master_(master) {
        radio_.fault = o.fault;
        char_ns_ = 10 * 1000000000ull / static_cast<std::uint64_t>(o.baud);
        start_ = now_ns();
    }
    unsigned char* memory() { return radio_.memory; }
    int run(const sigset_t& wait_mask);

  private:
    void take_input();
    void send_output();
    timespec* timeout(timespec& ts);

    const options& o_;
    int master_;
    sim::radio radio_;
    std::FILE* log_ = nullptr;
    std::string out_;
    std::size_t sent_ = 0;
    std::uint64_t char_ns_;
    std::uint64_t start_;
    std::uint64_t next_send_ = 0;
};

void simulator::take_input() {
    unsigned char buf[512];
    ssize_t n;
    while ((n = read(master_, buf, sizeof buf)) > 0) {
        std::uint64_t t = now_ns() - start_;
        for (ssize_t i = 0; i < n; ++i) {
            if (log_) std::fprintf(log_, "%.6f %02X\n", t / 1e9, buf[i]);
            if (out_.empty()) next_send_ = now_ns();
            if (!radio_.receive(buf[i], out_)) continue;
            std::printf("programming %d complete, %ld records in all\n", radio_.programmings,
                        radio_.records);
            if (o_.save && !save_image(o_.save, radio_.memory))
                std::fprintf(stderr, "qor-radio-sim: cannot write %s\n", o_.save);
        }
    }
}

void simulator::send_output() {
    while (sent_ < out_.size()) {
        if (!o_.fast) {
            std::uint64_t t = now_ns();
            if (t < next_send_) return;
            // One character per character time, never bunched after a delay.
            next_send_ = (next_send_ + char_ns_ < t ? t : next_send_) + char_ns_;
        }
        std::size_t len = o_.fast ? out_.size() - sent_ : 1;
        ssize_t n = write(master_, out_.data() + sent_, len);
        if (n <= 0) return;  // the terminal's queue is full; poll says when
        sent_ += static_cast<std::size_t>(n);
    }
    out_.clear();
    sent_ = 0;
}

timespec* simulator::timeout(timespec& ts) {
    if (out_.empty() || o_.fast) return nullptr;
    std::uint64_t t = now_ns();
    std::uint64_t wait = next_send_ > t ? next_send_ - t : 0;
    ts = {static_cast<time_t>(wait / 1000000000u), static_cast<long>(wait % 1000000000u)};
    return &ts;
}

int simulator::run(const sigset_t& wait_mask) {
    if (o_.log && !(log_ = std::fopen(o_.log, "w"))) {
        std::fprintf(stderr, "qor-radio-sim: cannot write %s\n", o_.log);
        return 1;
    }
    if (log_) setvbuf(log_, nullptr, _IOLBF, 0);
    while (!stop_requested) {
        pollfd p{master_, POLLIN, 0};
        if (o_.fast && !out_.empty()) p.events |= POLLOUT;
        timespec ts{};
        int n = ppoll(&p, 1, timeout(ts), &wait_mask);
        if (n < 0 && errno != EINTR) break;
        if (n > 0 && (p.revents & POLLIN)) take_input();
        send_output();
    }
    if (log_) std::fclose(log_);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    options o;
    if (!parse(argc, argv, o)) {
        std::fputs(usage, stderr);
        return 2;
    }
    int master = -1, slave = -1;
    char name[256];
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        std::perror("qor-radio-sim: openpty");
        return 1;
    }
    // The radio side holds the terminal open, so the program may open and
    // close it as often as it likes; raw, so nothing is changed on the way.
    termios t{};
    tcgetattr(slave, &t);
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

    simulator s(o, master);
    if (o.image && !load_image(o.image, s.memory())) {
        std::fprintf(stderr, "qor-radio-sim: %s is not a 2048-byte image\n", o.image);
        return 1;
    }
    if (o.link && !make_link(o.link, name)) {
        std::fprintf(stderr, "qor-radio-sim: cannot make the link %s\n", o.link);
        return 1;
    }
    setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("%s\n", name);

    sigset_t block, wait_mask;
    sigemptyset(&block);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        sigaddset(&block, sig);
        std::signal(sig, on_signal);
    }
    sigprocmask(SIG_BLOCK, &block, &wait_mask);
    int status = s.run(wait_mask);
    if (o.link) unlink(o.link);
    close(slave);
    close(master);
    return status;
}
