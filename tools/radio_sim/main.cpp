// Simulated radios on pseudo-terminals, so that programming and reading
// can be tried without a radio, one or a whole fleet from one process; or
// joined cables that send every character back, for the loopback test.
// Prints each device path on a line of its own first; point QOR_COM1 (or
// another port) at one, or at its --link path.
#include <poll.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/safe_write.h"
#include "sim_options.h"
#include "sim_radio.h"

namespace {

volatile std::sig_atomic_t stop_requested = 0;
void on_signal(int) {
    stop_requested = 1;
}
// SIGUSR1: the technician puts the radios in programming mode again.
volatile std::sig_atomic_t reenter_requested = 0;
void on_reenter(int) {
    reenter_requested = 1;
}

std::uint64_t now_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000u + ts.tv_nsec;
}

bool load_image(const std::string& path, unsigned char* memory) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::size_t n = std::fread(memory, 1, sim::memory_size, f);
    bool exact = n == sim::memory_size && std::fgetc(f) == EOF;
    std::fclose(f);
    return exact;
}

// Through the data file's own safe replace: a new temporary file of its
// own beside the file (never a name something else may stand at), synced,
// then renamed over it, so a reader never sees half and a link planted
// next to it is never followed.
bool save_image(const std::string& path, const unsigned char* memory) {
    return replace_file(path.c_str(), memory, sim::memory_size) == save_result::saved;
}

// The link points at the pseudo-terminal; an old link from an earlier run is
// replaced, anything else at that path is left alone.
bool make_link(const std::string& link, const char* target) {
    struct stat st {};
    if (lstat(link.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) return false;
        unlink(link.c_str());
    }
    return symlink(target, link.c_str()) == 0;
}

// One radio on its own pseudo-terminal, with its own memory, files and
// faults.
class simulator {
  public:
    simulator(const sim::options& o, int index)
        : o_(o), index_(index), settings_(o.radios[static_cast<std::size_t>(index)]) {
        radio_.fault = settings_.fault;
        vanish_after_ = settings_.vanish_after;
        char_ns_ = 10 * 1000000000ull / static_cast<std::uint64_t>(o.baud);
        start_ = now_ns();
        link_ = o.name_for(o.link, index);
        save_ = o.name_for(o.save, index);
        log_name_ = o.name_for(o.log, index);
    }
    ~simulator() { go_away(); }

    // The terminal, the memory, the link and the log; false after a message.
    bool open();
    const std::string& device() const { return device_; }
    int master() const { return master_; }
    bool wants_output() const { return o_.fast && !out_.empty(); }
    // The wait until this radio sends its next character; -1: nothing due.
    long long wait_ns() const;
    void take_input();
    void send_output();
    // In programming mode again, after --leave-after-write took it out.
    void reenter();

  private:
    void report(const char* text);
    void go_away();
    void echo(unsigned char c);
    void receive(unsigned char c);

    const sim::options& o_;
    int index_;
    const sim::radio_settings& settings_;
    sim::radio radio_;
    long vanish_after_ = -1;
    long received_ = 0;
    std::string link_, save_, log_name_, device_;
    int master_ = -1, slave_ = -1;
    std::FILE* log_ = nullptr;
    std::string out_;
    std::size_t sent_ = 0;
    std::uint64_t char_ns_;
    std::uint64_t start_;
    std::uint64_t next_send_ = 0;
};

bool simulator::open() {
    const sim::radio_settings& s = settings_;
    if (!s.image.empty() && !load_image(s.image, radio_.memory)) {
        std::fprintf(stderr, "qor-radio-sim: %s is not a 2048-byte image\n", s.image.c_str());
        return false;
    }
    if (!sim::open_pty(master_, slave_, device_)) {
        std::perror("qor-radio-sim: openpty");
        return false;
    }
    if (!link_.empty() && !make_link(link_, device_.c_str())) {
        std::fprintf(stderr, "qor-radio-sim: cannot make the link %s\n", link_.c_str());
        link_.clear();
        return false;
    }
    if (!log_name_.empty()) {
        if (!(log_ = std::fopen(log_name_.c_str(), "w"))) {
            std::fprintf(stderr, "qor-radio-sim: cannot write %s\n", log_name_.c_str());
            return false;
        }
        setvbuf(log_, nullptr, _IOLBF, 0);
    }
    return true;
}

// A line on the standard output; a fleet's lines name their radio.
void simulator::report(const char* text) {
    if (o_.count > 0)
        std::printf("radio %d: %s\n", index_ + 1, text);
    else
        std::printf("%s\n", text);
}

// The device goes away, as a pulled USB adapter does.
void simulator::go_away() {
    if (log_) std::fclose(log_);
    log_ = nullptr;
    if (!link_.empty()) unlink(link_.c_str());
    link_.clear();
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
    master_ = slave_ = -1;
}

void simulator::take_input() {
    unsigned char buf[512];
    ssize_t n;
    while (master_ >= 0 && (n = read(master_, buf, sizeof buf)) > 0) {
        std::uint64_t t = now_ns() - start_;
        for (ssize_t i = 0; i < n; ++i) {
            if (log_) std::fprintf(log_, "%.6f %02X\n", t / 1e9, buf[i]);
            if (out_.empty()) next_send_ = now_ns();
            if (settings_.loopback)
                echo(buf[i]);
            else
                receive(buf[i]);
            if (vanish_after_ >= 0 && ++received_ >= vanish_after_) {
                report("gone");
                go_away();
                return;
            }
        }
    }
}

// A joined cable: the character goes straight back, unless it is the
// value to damage or to drop.
void simulator::echo(unsigned char c) {
    if (static_cast<long>(c) == settings_.drop_echo) return;
    if (static_cast<long>(c) == settings_.corrupt_echo) c ^= 0x10;
    out_.push_back(static_cast<char>(c));
}

// The radio takes the character, and tells of each read and programming.
void simulator::receive(unsigned char c) {
    const int reads = radio_.reads;
    const std::size_t queued = out_.size();
    const bool programmed = radio_.receive(c, out_);
    if (radio_.reads != reads) {
        char text[64];
        std::snprintf(text, sizeof text, "read %d %s", radio_.reads,
                      out_.size() > queued ? "answered" : "not answered");
        report(text);
    }
    if (programmed) {
        // The memory is saved before the programming is told, so whoever
        // waits for the line finds the file in place.
        if (!save_.empty() && !save_image(save_, radio_.memory))
            std::fprintf(stderr, "qor-radio-sim: cannot write %s\n", save_.c_str());
        char text[96];
        std::snprintf(text, sizeof text, "programming %d complete, %ld records in all",
                      radio_.programmings, radio_.records);
        report(text);
        if (!radio_.in_programming_mode()) report("left programming mode");
    }
}

void simulator::reenter() {
    if (master_ < 0 || radio_.in_programming_mode()) return;
    radio_.enter_programming_mode();
    report("in programming mode again");
}

void simulator::send_output() {
    while (master_ >= 0 && sent_ < out_.size()) {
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

long long simulator::wait_ns() const {
    if (master_ < 0 || out_.empty() || o_.fast) return -1;
    std::uint64_t t = now_ns();
    return next_send_ > t ? static_cast<long long>(next_send_ - t) : 0;
}

// Every radio in one poll: input as it comes, output at each radio's pace.
int run(std::vector<std::unique_ptr<simulator>>& radios, const sigset_t& wait_mask) {
    std::vector<pollfd> fds;
    std::vector<simulator*> owners;
    while (!stop_requested) {
        fds.clear();
        owners.clear();
        long long wait = -1;
        for (auto& r : radios) {
            if (r->master() < 0) continue;
            short events = POLLIN | (r->wants_output() ? POLLOUT : 0);
            fds.push_back({r->master(), events, 0});
            owners.push_back(r.get());
            long long w = r->wait_ns();
            if (w >= 0 && (wait < 0 || w < wait)) wait = w;
        }
        timespec ts{static_cast<time_t>(wait / 1000000000), static_cast<long>(wait % 1000000000)};
        int n = ppoll(fds.data(), fds.size(), wait >= 0 ? &ts : nullptr, &wait_mask);
        if (n < 0 && errno != EINTR) return 1;
        if (reenter_requested) {
            reenter_requested = 0;
            for (auto& r : radios) r->reenter();
        }
        for (std::size_t i = 0; n > 0 && i < fds.size(); ++i)
            if (fds[i].revents & POLLIN) owners[i]->take_input();
        for (simulator* r : owners) r->send_output();
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    sim::options o;
    std::string error;
    if (!sim::parse(argc, argv, o, error)) {
        std::fprintf(stderr, "qor-radio-sim: %s\n\n", error.c_str());
        std::fputs(sim::usage, stderr);
        return 2;
    }
    if (o.help) {
        std::fputs(sim::usage, stdout);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 2;
    }
    std::vector<std::unique_ptr<simulator>> radios;
    for (int i = 0; i < o.radio_count(); ++i) {
        radios.push_back(std::make_unique<simulator>(o, i));
        if (!radios.back()->open()) return 1;
    }
    setvbuf(stdout, nullptr, _IOLBF, 0);
    for (auto& r : radios) std::printf("%s\n", r->device().c_str());

    sigset_t block, wait_mask;
    sigemptyset(&block);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        sigaddset(&block, sig);
        std::signal(sig, on_signal);
    }
    sigaddset(&block, SIGUSR1);
    std::signal(SIGUSR1, on_reenter);
    sigprocmask(SIG_BLOCK, &block, &wait_mask);
    return run(radios, wait_mask);
}
