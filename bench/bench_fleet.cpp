// Fleet figures: the real program against 1, 8, 32 and 64 simulated radios
// at the real 1200 baud, each radio a simulator of its own on its own
// pseudo-terminal. It measures; it tests nothing, so it ends 0 whatever it
// finds.
//
// write    qor program --no-verify of three conventional channels: the
//          program's processor time and wake-ups (voluntary context
//          switches) a character sent, its share of one core during the
//          transfer, and each port's write time against the pacing.
// read     qor read of the radio's whole memory, one process a radio, all
//          at once: the same figures a character received, and every
//          radio's 2048 bytes compared with the memory it was given.
// program  qor program of the empty personality, written and verified:
//          wall time against one radio alone, the processor share over the
//          whole run, every radio verified, the writes against the pacing.
// register the 32 radios of program once more, recorded into a shop
//          register of their own: wall time with it against without.
//
// The start-up (process start, the files, opening and locking each port)
// is the same command line run with --dry-run, which opens every port with
// its lock, lets it go and sends nothing; its figures are printed and
// taken off the run's, so the figures a character are the transfer's own.
#include <sys/resource.h>
#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "encoding/eeprom_image.h"
#include "encoding/personality.h"
#include "fleet_process.h"
#include "link/link_core.h"

#ifndef QOR_BINARY
#error "QOR_BINARY names the program"
#endif
#ifndef IMAGES_DIR
#error "IMAGES_DIR names the folder of data files"
#endif

namespace {

constexpr int pace_ms = 30;
// A read command, answered with every byte of the radio's memory.
constexpr int read_records = e2_size;
constexpr long read_characters =
    1 + link_wire::record_length + static_cast<long>(read_records) * link_wire::record_length;

// The processor share each goal allows during a transfer, in % of one core.
struct share_goal {
    const char* phase;
    int radios;
    double percent;
};
constexpr share_goal share_goals[] = {
    {"write", 1, 0.2},
    {"write", 32, 1.0},
    {"write", 64, 2.0},
    {"read", 32, 1.0},
};
constexpr double write_pacing_goal_percent = 0.5;
// The goals of program and register.
constexpr double program_wall_goal = 1.02;
constexpr double program_share_goal_percent = 2.0;
constexpr double program_pacing_goal_percent = 2.0;
constexpr double register_wall_goal = 1.01;

struct verdict {
    std::string goal;
    std::string figure;
    bool met;
};

struct bench {
    std::string dir;
    std::string write_image;  // three conventional channels
    int write_records = 0;    // its bytes and the two end commands
    std::string empty_image;  // program's
    int empty_records = 0;
    std::vector<std::string> memories;     // the radios' memories for read, in turn
    std::map<int, double> program_wall_s;  // program's wall time by radios
    std::vector<verdict> verdicts;

    const char* judge(std::string goal, bool met, std::string figure) {
        verdicts.push_back({std::move(goal), std::move(figure), met});
        return met ? "met" : "missed";
    }
};

std::string text(const char* format, double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

std::string radios_name(int radios) {
    return std::to_string(radios) + (radios == 1 ? " radio" : " radios");
}

std::string load() {
    double l[3] = {0, 0, 0};
    if (getloadavg(l, 3) != 3) return "load unknown";
    char buf[64];
    std::snprintf(buf, sizeof buf, "load %.2f %.2f %.2f", l[0], l[1], l[2]);
    return buf;
}

// On a pseudo-terminal each character leaves at once, so of the time the
// link core gives a write, the line time is not spent: the pacing is the
// pause after each character and those before the end commands.
double write_pacing_s(int records) {
    const double line_time_ms = link_write_ms_left(0, records, 0) - link_wire::first_end_pause_ms -
                                link_wire::second_end_pause_ms;
    return (link_write_ms_left(0, records, pace_ms) - line_time_ms) / 1000.0;
}

std::vector<std::string> with(std::vector<std::string> command,
                              const std::vector<std::string>& more) {
    command.insert(command.end(), more.begin(), more.end());
    return command;
}

void add_ports(std::vector<std::string>& command, const simulated_radios& radios) {
    for (int k = 1; k <= radios.radios(); ++k)
        command.insert(command.end(), {"--port", radios.port(k)});
}

void show_output(int status, const std::string& out_path) {
    if (status != 0) std::printf("      qor said: %s\n", file_bytes(out_path).c_str());
}

// The start-up, the transfer less it, a character at a time, and the share
// of one core over transfer_s with its goal when there is one.
void print_costs(bench& b, const char* phase, int radios, const process_usage& start,
                 const process_usage& run, long characters, double transfer_s) {
    const process_usage net = less(run, start);
    std::printf("      start-up (the dry run): CPU %.4f s, %ld wake-ups, %ld preempted, %.3f s\n",
                start.cpu_s, start.wakeups, start.preempted, start.wall_s);
    std::printf(
        "      transfer (the run %.4f s CPU, %ld wake-ups, less the start-up): %ld characters\n",
        run.cpu_s, run.wakeups, characters);
    std::printf("        CPU %.4f s = %.2f us a character (no goal set)\n", net.cpu_s,
                1e6 * net.cpu_s / static_cast<double>(characters));
    // Preemptions are the machine's other work, not the start-up's: the run's own.
    std::printf(
        "        wake-ups %ld = %.3f a character (no goal set); the run preempted %ld "
        "times\n",
        net.wakeups, static_cast<double>(net.wakeups) / static_cast<double>(characters),
        run.preempted);
    const double share = transfer_s > 0 ? 100.0 * net.cpu_s / transfer_s : 0;
    std::printf("        share of one core %.3f%% over the longest port's %.3f s", share,
                transfer_s);
    bool has_goal = false;
    for (const share_goal& g : share_goals) {
        if (g.phase != std::string(phase) || g.radios != radios) continue;
        has_goal = true;
        const std::string goal = std::string(phase) + ", " + radios_name(radios) + ": under " +
                                 text("%g", g.percent) + " % of one core";
        std::printf(" (goal under %g%%: %s)", g.percent,
                    b.judge(goal, transfer_s > 0 && share < g.percent, text("%.3f %%", share)));
    }
    std::printf(has_goal ? "\n" : " (no goal set)\n");
}

void write_phase(bench& b, int radios) {
    const std::string prefix = b.dir + "/write" + std::to_string(radios) + "-";
    simulated_radios sims(radios, prefix);
    if (!sims.ready()) return;
    const std::string log = prefix + "qor.log";
    std::vector<std::string> command = {QOR_BINARY,      "-q",          "program",
                                        b.write_image,   "--no-verify", "--yes",
                                        "--no-register", "--log",       log};
    add_ports(command, sims);
    const process_usage start = run_one(with(command, {"--dry-run"}), prefix + "dry");
    const process_usage run = run_one(command, prefix + "qor");
    int written = 0;
    double longest_s = 0, worst = 0;
    const double pacing_s = write_pacing_s(b.write_records);
    for (const log_line& l : read_log(log)) {
        if (l.result == "written") ++written;
        longest_s = std::max(longest_s, l.write_s);
        worst = std::max(worst, std::fabs(l.write_s / pacing_s - 1.0));
    }
    std::printf("%3d %-7s %s  status %d (dry run %d)  written %d/%d\n", radios,
                radios == 1 ? "radio" : "radios", load().c_str(), run.status, start.status, written,
                radios);
    show_output(run.status, prefix + "qor1.out");
    print_costs(b, "write", radios, start, run,
                static_cast<long>(radios) * b.write_records * link_wire::record_length, longest_s);
    const bool paced = written == radios && 100.0 * worst < write_pacing_goal_percent;
    std::printf(
        "        pacing: worst port off by %.3f%% of the prescribed %.3f s "
        "(goal within %g%%: %s)\n",
        100.0 * worst, pacing_s, write_pacing_goal_percent,
        b.judge("write, " + radios_name(radios) + ": every port within " +
                    text("%g", write_pacing_goal_percent) + " % of the pacing",
                paced,
                text("worst %.3f %%", 100.0 * worst) + ", written " + std::to_string(written) +
                    "/" + std::to_string(radios)));
}

void read_phase(bench& b, int radios) {
    const std::string prefix = b.dir + "/read" + std::to_string(radios) + "-";
    std::vector<std::string> memories;
    for (int k = 0; k < radios; ++k) memories.push_back(b.memories[k % b.memories.size()]);
    simulated_radios sims(radios, prefix, memories);
    if (!sims.ready()) return;
    std::vector<std::vector<std::string>> commands, dry_runs;
    for (int k = 1; k <= radios; ++k) {
        const std::string own = prefix + std::to_string(k);
        commands.push_back({QOR_BINARY, "-q", "read", "--port", sims.port(k), "-o", own + ".rad",
                            "--yes", "--no-register", "--log", own + ".log"});
        dry_runs.push_back(with(commands.back(), {"--dry-run"}));
    }
    process_usage start, run;
    start.status = run.status = 0;
    for (const process_usage& u : run_all(dry_runs, prefix + "dry")) start += u;
    const std::vector<process_usage> reads = run_all(commands, prefix + "qor");
    for (const process_usage& u : reads) run += u;
    int intact = 0;
    double longest_s = 0, worst = 0;
    const double prescribed_s = link_read_ms_left(0, read_records) / 1000.0;
    for (int k = 1; k <= radios; ++k) {
        const std::string own = prefix + std::to_string(k);
        const std::vector<log_line> lines = read_log(own + ".log");
        const std::string got = file_bytes(own + ".rad");
        const bool whole = got.size() == static_cast<std::size_t>(e2_size) &&
                           got == file_bytes(memories[static_cast<std::size_t>(k - 1)]);
        if (lines.size() == 1 && lines[0].result == "read" && whole) ++intact;
        for (const log_line& l : lines) {
            longest_s = std::max(longest_s, l.duration_s);
            worst = std::max(worst, l.duration_s / prescribed_s);
        }
    }
    std::printf("%3d %-7s %s  status %d (dry runs %d)  intact %d/%d\n", radios,
                radios == 1 ? "radio" : "radios", load().c_str(), run.status, start.status, intact,
                radios);
    for (std::size_t k = 0; k < reads.size(); ++k)
        show_output(reads[k].status, prefix + "qor" + std::to_string(k + 1) + ".out");
    print_costs(b, "read", radios, start, run, radios * read_characters, longest_s);
    std::printf("        time: worst port %.4f of the link core's %.3f s (no goal set)\n", worst,
                prescribed_s);
    std::printf("        every radio's %d bytes as its memory holds them (goal all: %s)\n", e2_size,
                b.judge("read, " + radios_name(radios) + ": every radio's " +
                            std::to_string(e2_size) + " bytes intact",
                        intact == radios,
                        std::to_string(intact) + "/" + std::to_string(radios) + " intact"));
}

struct program_run {
    process_usage used;
    int verified = 0;
    std::vector<double> write_s;
};

// Records into the register at register_path; none when empty.
program_run program_fleet(bench& b, int radios, const std::string& register_path = "") {
    program_run p;
    const std::string prefix = b.dir + "/program" + std::to_string(radios) +
                               (register_path.empty() ? "" : "-register") + "-";
    simulated_radios sims(radios, prefix);
    if (!sims.ready()) return p;
    const std::string log = prefix + "qor.log";
    std::vector<std::string> command = {QOR_BINARY, "-q",    "program", b.empty_image,
                                        "--yes",    "--log", log};
    if (register_path.empty())
        command.push_back("--no-register");
    else
        command.insert(command.end(), {"--register", register_path});
    add_ports(command, sims);
    p.used = run_one(command, prefix + "qor");
    for (const log_line& l : read_log(log)) {
        if (l.result == "verified") ++p.verified;
        if (l.write_s >= 0) p.write_s.push_back(l.write_s);
    }
    show_output(p.used.status, prefix + "qor1.out");
    return p;
}

void program_phase(bench& b, int radios) {
    const program_run p = program_fleet(b, radios);
    b.program_wall_s[radios] = p.used.wall_s;
    const double pacing_s = write_pacing_s(b.empty_records);
    double worst = 0;
    for (double w : p.write_s) worst = std::max(worst, std::fabs(w / pacing_s - 1.0));
    const double share = p.used.wall_s > 0 ? 100.0 * p.used.cpu_s / p.used.wall_s : 0;
    const std::string who = "program, " + radios_name(radios);
    std::printf("%3d %-7s %s  %.2f s  status %d\n", radios, radios == 1 ? "radio" : "radios",
                load().c_str(), p.used.wall_s, p.used.status);
    std::printf("        verified %d/%d (goal all: %s)\n", p.verified, radios,
                b.judge(who + ": every radio verified", p.verified == radios,
                        std::to_string(p.verified) + "/" + std::to_string(radios)));
    std::printf(
        "        CPU %.3f s, %.3f%% of one core over the whole run (goal under %g%%: %s)\n",
        p.used.cpu_s, share, program_share_goal_percent,
        b.judge(who + ": under " + text("%g", program_share_goal_percent) + " % of one core",
                p.used.wall_s > 0 && share < program_share_goal_percent, text("%.3f %%", share)));
    std::printf(
        "        writes %zu, prescribed %.3f s, worst port off by %.3f%% "
        "(goal within %g%%: %s)\n",
        p.write_s.size(), pacing_s, 100.0 * worst, program_pacing_goal_percent,
        b.judge(who + ": every write within " + text("%g", program_pacing_goal_percent) +
                    " % of the pacing",
                static_cast<int>(p.write_s.size()) == radios &&
                    100.0 * worst < program_pacing_goal_percent,
                text("worst %.3f %%", 100.0 * worst)));
    const auto one = b.program_wall_s.find(1);
    if (radios == 1 || one == b.program_wall_s.end() || one->second <= 0) return;
    const double against_one = p.used.wall_s / one->second;
    std::printf("        wall / one radio's %.4f (goal at most %g: %s)\n", against_one,
                program_wall_goal,
                b.judge(who + ": wall at most " + text("%g", program_wall_goal) + " of one radio's",
                        against_one <= program_wall_goal, text("%.4f", against_one)));
}

void register_phase(bench& b) {
    constexpr int radios = 32;
    if (b.program_wall_s.count(radios) == 0) {
        std::printf("    without the register first:\n");
        b.program_wall_s[radios] = program_fleet(b, radios).used.wall_s;
    }
    const double without_s = b.program_wall_s[radios];
    const program_run p = program_fleet(b, radios, b.dir + "/register.sqlite");
    const double ratio = without_s > 0 ? p.used.wall_s / without_s : 0;
    std::printf(
        "%3d radios  %s  %.2f s  status %d  verified %d/%d, recorded in the register: "
        "wall with / without %.4f (goal at most %g: %s)\n",
        radios, load().c_str(), p.used.wall_s, p.used.status, p.verified, radios, ratio,
        register_wall_goal,
        b.judge("register, 32 radios: wall with it at most " + text("%g", register_wall_goal) +
                    " of without",
                without_s > 0 && p.verified == radios && ratio <= register_wall_goal,
                text("%.4f", ratio)));
}

bool write_file(const std::string& path, const unsigned char* bytes, int size) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes), size);
    return static_cast<bool>(out);
}

// The records a write of the data file sends; 0 when it is not an image.
int write_records(const std::string& path) {
    const std::string bytes = file_bytes(path);
    if (bytes.size() != static_cast<std::size_t>(e2_size)) return 0;
    return link_image_length(reinterpret_cast<const unsigned char*>(bytes.data())) + 2;
}

// 64 radios: 128 pseudo-terminal ends in the simulator, 64 ports in qor.
void raise_open_files_limit() {
    rlimit r{};
    if (getrlimit(RLIMIT_NOFILE, &r) != 0 || r.rlim_cur >= r.rlim_max) return;
    r.rlim_cur = r.rlim_max;
    setrlimit(RLIMIT_NOFILE, &r);
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"bench_fleet: the program against many simulated radios at 1200 baud"};
    std::vector<int> counts = {1, 8, 32, 64};
    std::vector<std::string> phases = {"write", "read", "program", "register"};
    app.add_option("--radios", counts, "radio counts, separated by commas (default 1,8,32,64)")
        ->delimiter(',')
        ->check(CLI::Range(1, 64));
    app.add_option("--phase", phases,
                   "phases, separated by commas: write, read, program, register (default all; "
                   "register is always 32 radios)")
        ->delimiter(',')
        ->check(CLI::IsMember({"write", "read", "program", "register"}));
    CLI11_PARSE(app, argc, argv);
    // Each figure as it comes, for whoever watches a long run.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    raise_open_files_limit();

    char tmpl[] = "/tmp/qor_bench_fleet_XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    bench b;
    b.dir = tmpl;
    // The ports' locks stay in here, never in the system's lock directory.
    const std::string lock_dir = b.dir + "/lock";
    mkdir(lock_dir.c_str(), 0755);
    setenv("QOR_LOCK_DIR", lock_dir.c_str(), 1);

    personality empty;
    unsigned char image[e2_size];
    if (image_build(empty, image) != image_build_result::built) return 1;
    b.empty_image = b.dir + "/empty.rad";
    if (!write_file(b.empty_image, image, e2_size)) return 1;
    b.empty_records = link_image_length(image) + 2;
    b.write_image = std::string(IMAGES_DIR) + "/conventional.rad";
    b.write_records = write_records(b.write_image);
    for (const auto& e : std::filesystem::directory_iterator(IMAGES_DIR))
        if (e.path().extension() == ".rad") b.memories.push_back(e.path().string());
    std::sort(b.memories.begin(), b.memories.end());
    if (b.write_records == 0 || b.memories.empty()) {
        std::printf("no data files in %s\n", IMAGES_DIR);
        return 1;
    }
    const auto runs = [&](const char* phase) {
        return std::find(phases.begin(), phases.end(), phase) != phases.end();
    };

    std::printf(
        "fleet of simulated radios at 1200 baud, each a simulator of its own on its "
        "own pseudo-terminal\n"
        "%s at the start\n"
        "start-up: the same command line with --dry-run (process start, the files, each "
        "port opened\n"
        "  with its lock and let go, nothing sent), its rusage printed and taken off the "
        "run's\n",
        load().c_str());
    if (runs("write")) {
        std::printf(
            "\nwrite alone: qor program --no-verify, %s (%d records, %d characters a "
            "radio)\n",
            b.write_image.c_str(), b.write_records, b.write_records * link_wire::record_length);
        for (int radios : counts) write_phase(b, radios);
    }
    if (runs("read")) {
        std::printf(
            "\nread alone: qor read, one process a radio, all at once; %ld characters a "
            "radio (%d records)\n",
            read_characters, read_records);
        for (int radios : counts) read_phase(b, radios);
    }
    if (runs("program")) {
        std::printf("\nprogram and verify: qor program of the empty personality (%d records)\n",
                    b.empty_records);
        for (int radios : counts) program_phase(b, radios);
    }
    if (runs("register")) {
        std::printf("\nregister: program and verify, recorded into a shop register\n");
        register_phase(b);
    }

    std::printf("\ngoals (%s at the end)\n", load().c_str());
    for (const verdict& v : b.verdicts)
        std::printf("  %-6s  %s: %s\n", v.met ? "met" : "missed", v.goal.c_str(), v.figure.c_str());
    std::error_code ec;
    std::filesystem::remove_all(b.dir, ec);
    return 0;
}
