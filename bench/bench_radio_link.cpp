// Radio link figures against the simulated radio's core on a pseudo-terminal,
// in real time: how closely programming keeps to the pacing the radio needs
// (30 ms after every character, 50 + 800 ms before the end commands), how
// much processor time a transfer takes, and a full 2048-record read.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "encoding/eeprom_image.h"
#include "encoding/personality.h"
#include "link/radio_on_pty.h"
#include "link/radio_transfer.h"
#include "platform/console.h"
#include "platform/scripted_backend.h"
#include "platform/timing.h"

namespace {

using clock_type = std::chrono::steady_clock;

// User plus system time. RUSAGE_THREAD counts the calling thread alone, so work done on other
// threads stays out of the CPU figures.
double thread_cpu_s() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Reads the bottom screen row back from the console's cells. An empty cell (0) becomes a space, so
// the string is always screen_cols long.
std::string help_line() {
    std::string s;
    for (int c = 1; c <= screen_cols; ++c) {
        unsigned char ch = console::cell_at(c, screen_rows).ch;
        s.push_back(ch == 0 ? ' ' : static_cast<char>(ch));
    }
    return s;
}

// Tells full_read's script when to press the key. The padding from help_line is trimmed first, and
// the size test keeps the subtraction from wrapping on a short line.
bool help_ends_with_key_prompt() {
    std::string h = help_line();
    while (!h.empty() && h.back() == ' ') h.pop_back();
    const std::string end = "type a key to continue";
    return h.size() >= end.size() && h.compare(h.size() - end.size(), end.size(), end) == 0;
}

struct figures {
    double wall_s;
    double cpu_s;
};

template <class F>
figures measure(F f) {
    // The CPU reading is taken outside the wall-clock interval at both ends, so the cost of
    // getrusage does not lengthen the wall time.
    const double cpu0 = thread_cpu_s();
    const auto t0 = clock_type::now();
    f();
    const double wall = std::chrono::duration<double>(clock_type::now() - t0).count();
    return {wall, thread_cpu_s() - cpu0};
}

void program(const char* what, personality& p) {
    scripted_backend backend;
    console::set_backend(&backend);
    console::text_mode();
    console::set_scrolling(false);  // as the program runs: the help line never scrolls
    radio_on_pty radio;
    setenv("QOR_COM1", radio.path().c_str(), 1);
    unsigned char image[e2_size];
    if (image_build(p, image) != image_build_result::built) std::abort();
    const int bytes = radio_image_length(p);
    // The 2 stands for the end commands, and each record is 7 characters. An image of 100 bytes
    // gives 102 * 7 = 714 characters, prescribed below as 714 * 0.030 + 0.850 = 22.27 s.
    const int chars = (bytes + 2) * 7;
    backend.push_keys({'\r'});
    const figures f = measure([&] { write_to_radio(p, image, 0); });
    // Checked after the measurement, so waiting for the radio's count adds nothing to the figures.
    if (!radio.wait_programmings(1)) std::printf("  the radio did not count a programming!\n");
    const double prescribed = chars * 0.030 + 0.850;
    std::printf(
        "%-28s %5d chars  %8.3f s  prescribed %8.3f s  ratio %.4f (goal <= 1.02)  "
        "CPU %.2f%% (goal < 5%%)\n",
        what, chars, f.wall_s, prescribed, f.wall_s / prescribed, 100.0 * f.cpu_s / f.wall_s);
    // The console was given the address of a local backend, so it has to let go before this
    // function returns.
    console::set_backend(nullptr);
}

void full_read() {
    scripted_backend backend;
    console::set_backend(&backend);
    console::text_mode();
    console::set_scrolling(false);  // as the program runs: the help line never scrolls
    radio_on_pty radio;
    unsigned char image[e2_size];
    // 13 is odd, so each run of 256 bytes holds every value once (5, 18, 31, ...), and data
    // shifted by a few places differs everywhere.
    for (int i = 0; i < e2_size; ++i) image[i] = static_cast<unsigned char>((i * 13 + 5) & 0xFF);
    radio.load(image);
    setenv("QOR_COM1", radio.path().c_str(), 1);
    unsigned char read[e2_size];
    // A byte the read leaves untouched stays 0xFF, which the pattern holds at one place in 256, so
    // nearly all such bytes count as lost.
    std::memset(read, 0xFF, e2_size);
    backend.push_keys({'\r'});
    backend.push_keys_when(help_ends_with_key_prompt, {' '});
    int result = -1;
    figures f{};
    try {
        f = measure([&] { result = read_from_radio(read, 0); });
    } catch (const script_exhausted&) {
        std::printf("the read waited for a key at: %s\n", help_line().c_str());
        return;
    }
    int lost = 0;
    for (int i = 0; i < e2_size; ++i) lost += read[i] != image[i];
    // The wake pause, the silence that ends the records (20 ticks of
    // 54.9 ms) and the closing beep are fixed; the rest is the transfer.
    const double fixed = 1.000 + 20 * 0.0549 + 0.500;
    // The fixed waits come to 2.598 s, so a wall time of 3.000 s prints 0.402 s beyond them. The
    // CPU share is still of the whole wall time.
    std::printf(
        "%-28s result %d  records lost %d (goal 0)  %8.3f s  beyond the fixed waits "
        "%.3f s (goal < 0.5 s)  CPU %.2f%%\n",
        "read of 2048 records", result, lost, f.wall_s, f.wall_s - fixed,
        100.0 * f.cpu_s / f.wall_s);
    console::set_backend(nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    real_timing real;
    timing::set_service(&real);
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;

    personality empty;
    program("empty personality", empty);
    if (!quick) {
        personality p;
        for (int ch = 1; ch <= 10; ++ch) {
            p.mode_array[ch] = ch <= 8 ? 'C' : 'T';
            if (ch <= 8) {
                p.chan[ch].convent = conv_type{};
                p.chan[ch].convent.rx_freq = p.chan[ch].convent.tx_freq = 450.0f + 0.0125f * ch;
            } else {
                p.chan[ch].ltr = ltr_type{};
                // Channels 9 and 10 point at systems 1 and 2, the two tables filled below.
                p.chan[ch].ltr.sys_num = ch - 8;
            }
        }
        for (int s = 1; s <= 2; ++s) {
            p.sys_freq_table[s].sys_used = 1;
            for (int k = 1; k <= num_repeaters; ++k) {
                sys_tx(p.sys_freq_table[s], k) = 460.0f + 0.025f * k;
                sys_rx(p.sys_freq_table[s], k) = 465.0f + 0.025f * k;
            }
        }
        program("10 channels and 2 systems", p);
    }
    full_read();
    // Missed goals are only printed and do not change the exit status.
    return 0;
}
