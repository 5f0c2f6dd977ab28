// Fleet figures: the real program with 1, 8 and 32 simulated radios at the
// real 1200 baud, each programmed with the empty personality and read back
// (qor program --port ... for every radio at once). Wall time against one
// radio alone (goal at most 1.02), the program's processor share (goal
// under 2 %), every radio verified, and each port's write time against the
// prescribed pacing (goal within 2 %). Then the 32 radios once more,
// recording into a shop register of their own: wall time with the register
// against without it, both from this one run (goal at most 1.01).
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "encoding/eeprom_image.h"
#include "encoding/personality.h"
#include "link/link_core.h"

#ifndef QOR_BINARY
#error "QOR_BINARY names the program"
#endif
#ifndef SIM_BINARY
#error "SIM_BINARY names the simulated radio"
#endif

namespace {

using clock_type = std::chrono::steady_clock;

constexpr int pace_ms = 30;

pid_t spawn(const std::vector<std::string>& args, const char* out_path) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    const int out = open(out_path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out >= 0) {
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
    }
    const int in = open("/dev/null", O_RDONLY);
    if (in >= 0) dup2(in, STDIN_FILENO);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

bool wait_for_file(const std::string& path) {
    struct stat st {};
    for (int i = 0; i < 200; ++i) {
        if (lstat(path.c_str(), &st) == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
}

struct fleet_figures {
    int radios = 0;
    int status = -1;
    double wall_s = 0;
    double cpu_s = 0;
    int verified = 0;
    std::vector<double> write_s;
};

// Records into the register at register_path; none when empty.
fleet_figures program_fleet(int radios, const std::string& dir, const std::string& image,
                            const std::string& register_path = "") {
    fleet_figures f;
    f.radios = radios;
    const std::string prefix = dir + "/fleet" + std::to_string(radios) + "-";
    const pid_t sim = spawn({SIM_BINARY, "--count", std::to_string(radios), "--link", prefix},
                            (dir + "/sim.out").c_str());
    if (!wait_for_file(prefix + std::to_string(radios))) {
        std::printf("the simulator made no links\n");
        kill(sim, SIGTERM);
        waitpid(sim, nullptr, 0);
        return f;
    }
    const std::string log = dir + "/fleet" + std::to_string(radios) +
                            (register_path.empty() ? "" : "-register") + ".log";
    std::vector<std::string> args = {QOR_BINARY, "-q",  "program", image,
                                     "--yes",    "--log", log};
    if (register_path.empty())
        args.push_back("--no-register");
    else
        args.insert(args.end(), {"--register", register_path});
    for (int i = 1; i <= radios; ++i) {
        args.push_back("--port");
        args.push_back(prefix + std::to_string(i));
    }
    const auto t0 = clock_type::now();
    const pid_t qor = spawn(args, (dir + "/qor.out").c_str());
    int status = 0;
    rusage ru{};
    wait4(qor, &status, 0, &ru);
    f.wall_s = std::chrono::duration<double>(clock_type::now() - t0).count();
    f.cpu_s = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
              static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    f.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    kill(sim, SIGTERM);
    waitpid(sim, nullptr, 0);
    std::ifstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        const auto j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_discarded()) continue;
        if (j.value("result", "") == "verified") ++f.verified;
        if (j.contains("write_s")) f.write_s.push_back(j["write_s"].get<double>());
    }
    if (f.status != 0) {
        std::ifstream out(dir + "/qor.out");
        std::printf("  qor said: %s\n", std::string(std::istreambuf_iterator<char>(out), {}).c_str());
    }
    return f;
}

}  // namespace

int main() {
    char tmpl[] = "/tmp/qor_bench_fleet_XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    const std::string dir = tmpl;
    personality empty;
    unsigned char image[e2_size];
    if (image_build(empty, image) != image_build_result::built) return 1;
    const std::string image_path = dir + "/empty.rad";
    std::ofstream(image_path, std::ios::binary).write(reinterpret_cast<char*>(image), e2_size);
    const int length = link_image_length(image);
    // On a pseudo-terminal characters leave at once, so the write's time is
    // the pacing alone: 7 characters per record, the two end commands, and
    // the 50 + 800 ms before them.
    const double prescribed_s = (length + 2) * 7 * pace_ms / 1000.0 + 0.850;

    std::printf("fleet of simulated radios at 1200 baud, empty personality (%d bytes), "
                "programmed and verified\n",
                length);
    const fleet_figures one = program_fleet(1, dir, image_path);
    std::printf("%3d radio   %8.2f s  status %d  verified %d/%d  CPU %.3f%%\n", one.radios,
                one.wall_s, one.status, one.verified, one.radios, 100.0 * one.cpu_s / one.wall_s);
    double without_register_s = 0;
    for (int radios : {8, 32}) {
        const fleet_figures f = program_fleet(radios, dir, image_path);
        if (radios == 32) without_register_s = f.wall_s;
        double worst = 0;
        for (double w : f.write_s) worst = std::max(worst, std::fabs(w / prescribed_s - 1.0));
        std::printf("%3d radios  %8.2f s  status %d  verified %d/%d (goal all)  wall / one %.4f "
                    "(goal <= 1.02)  CPU %.3f%% (goal < 2%%)\n",
                    f.radios, f.wall_s, f.status, f.verified, f.radios, f.wall_s / one.wall_s,
                    100.0 * f.cpu_s / f.wall_s);
        std::printf("            writes: %zu, prescribed %.3f s, worst port off by %.2f%% "
                    "(goal within 2%%)\n",
                    f.write_s.size(), prescribed_s, 100.0 * worst);
    }
    const fleet_figures recorded = program_fleet(32, dir, image_path, dir + "/register.sqlite");
    std::printf("%3d radios  %8.2f s  status %d  verified %d/%d, recorded in the register: "
                "wall with / without %.4f (goal <= 1.01)\n",
                recorded.radios, recorded.wall_s, recorded.status, recorded.verified,
                recorded.radios, recorded.wall_s / without_register_s);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}
