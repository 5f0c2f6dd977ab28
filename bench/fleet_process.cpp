/*
 * Runs the commands of a benchmark as child processes and gathers what each one cost. Both the
 * commands and the simulated radios go through spawn, which sends their output to files. run_all
 * starts its commands together and collects them with wait4, while simulated_radios keeps its
 * children until its destructor ends them. The radios have to be ready before a command opens
 * their ports, since only their constructor waits for the links. read_log and file_bytes then read
 * back what a run left on disk.
 */
#include "fleet_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>

#ifndef SIM_BINARY
#error "SIM_BINARY names the simulated radio"
#endif

namespace {

using clock_type = std::chrono::steady_clock;

// args[0] is both the path and the child's argv[0]; execv does no PATH search. The parent gets
// fork's result at once, so a program that cannot be started shows up only later, as exit status
// 127.
pid_t spawn(const std::vector<std::string>& args, const std::string& out_path) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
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

double seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

bool wait_for_file(const std::string& path) {
    struct stat st {};
    for (int i = 0; i < 400; ++i) {
        // lstat looks at the link itself, not its target. 400 tries 25 ms apart give up after
        // about 10 seconds.
        if (lstat(path.c_str(), &st) == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
}

}  // namespace

process_usage& process_usage::operator+=(const process_usage& o) {
    // The first failure stays: adding 0, 3 and 5 in turn leaves 3. A default-made value holds -1,
    // so a sum begun from one stays -1.
    if (status == 0) status = o.status;
    wall_s = std::max(wall_s, o.wall_s);
    cpu_s += o.cpu_s;
    wakeups += o.wakeups;
    preempted += o.preempted;
    return *this;
}

process_usage less(const process_usage& run, const process_usage& start_up) {
    // The status is the run's own; only the figures are reduced.
    process_usage net = run;
    net.wall_s -= start_up.wall_s;
    net.cpu_s -= start_up.cpu_s;
    net.wakeups -= start_up.wakeups;
    net.preempted -= start_up.preempted;
    return net;
}

std::vector<process_usage> run_all(const std::vector<std::vector<std::string>>& commands,
                                   const std::string& out_prefix) {
    std::vector<process_usage> used(commands.size());
    // Children end in any order; the map leads each pid back to its command's place, so used[k]
    // belongs to commands[k]. A command that could not be forked keeps status -1.
    std::map<pid_t, std::size_t> running;
    const auto t0 = clock_type::now();
    for (std::size_t k = 0; k < commands.size(); ++k) {
        const pid_t pid = spawn(commands[k], out_prefix + std::to_string(k + 1) + ".out");
        if (pid > 0) running[pid] = k;
    }
    while (!running.empty()) {
        int status = 0;
        rusage ru{};
        const pid_t pid = wait4(-1, &status, 0, &ru);
        if (pid < 0) break;
        const auto it = running.find(pid);
        if (it == running.end()) continue;
        process_usage& u = used[it->second];
        u.wall_s = std::chrono::duration<double>(clock_type::now() - t0).count();
        // wait4 reports this child's usage alone, where getrusage would give the sum over all
        // children waited for.
        u.cpu_s = seconds(ru.ru_utime) + seconds(ru.ru_stime);
        u.wakeups = ru.ru_nvcsw;
        u.preempted = ru.ru_nivcsw;
        u.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        running.erase(it);
    }
    return used;
}

process_usage run_one(const std::vector<std::string>& command, const std::string& out_prefix) {
    return run_all({command}, out_prefix).front();
}

simulated_radios::simulated_radios(int radios, const std::string& prefix,
                                   const std::vector<std::string>& memories)
    : radios_(radios), prefix_(prefix) {
    for (int k = 1; k <= radios; ++k) {
        std::vector<std::string> args = {SIM_BINARY, "--link", port(k)};
        if (static_cast<std::size_t>(k) <= memories.size())
            args.insert(args.end(), {"--image", memories[static_cast<std::size_t>(k - 1)]});
        const pid_t pid = spawn(args, port(k) + "-sim.out");
        if (pid > 0) pids_.push_back(pid);
    }
    ready_ = static_cast<int>(pids_.size()) == radios;
    // Stops at the first link that does not appear.
    for (int k = 1; ready_ && k <= radios; ++k) ready_ = wait_for_file(port(k));
    if (!ready_) std::printf("  a simulator made no link (%s<k>-sim.out)\n", prefix.c_str());
}

simulated_radios::~simulated_radios() {
    // All are signalled before any is waited for, so they shut down side by side.
    for (pid_t pid : pids_) kill(pid, SIGTERM);
    for (pid_t pid : pids_) waitpid(pid, nullptr, 0);
}

std::vector<log_line> read_log(const std::string& path) {
    std::vector<log_line> lines;
    std::ifstream in(path);
    std::string text;
    while (std::getline(in, text)) {
        // With exceptions off, a broken line comes back as discarded and is skipped.
        const auto j = nlohmann::json::parse(text, nullptr, false);
        if (j.is_discarded() || !j.is_object()) continue;
        log_line l;
        l.result = j.value("result", "");
        l.duration_s = j.value("duration_s", 0.0);
        l.write_s = j.value("write_s", -1.0);
        lines.push_back(l);
    }
    return lines;
}

std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
