// What bench_fleet needs of the world around the program: the simulated
// radios on their pseudo-terminals, the program run as a child with its
// processor time and context switches taken from wait4, and the JSON lines
// its --log leaves.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// One run of the program, or several at once summed.
struct process_usage {
    int status = -1;     // exit status, -1 killed; of several summed into a 0, the first not 0
    double wall_s = 0;   // from the start to the end (of several: the longest)
    double cpu_s = 0;    // user + system
    long wakeups = 0;    // voluntary context switches: it slept and was woken
    long preempted = 0;  // involuntary context switches
    process_usage& operator+=(const process_usage& o);
};

// The figures of a run less those of its start-up.
process_usage less(const process_usage& run, const process_usage& start_up);

// Runs every command line at once, standard input /dev/null, standard
// output and error into out_prefix<k>.out (k from 1), and waits for all.
std::vector<process_usage> run_all(const std::vector<std::vector<std::string>>& commands,
                                   const std::string& out_prefix);
process_usage run_one(const std::vector<std::string>& command, const std::string& out_prefix);

// Simulated radios, each its own simulator process on its own
// pseudo-terminal behind a link; radio k (from 1) starts with
// memories[k - 1] when there is one, erased otherwise. Ended when this goes.
class simulated_radios {
  public:
    simulated_radios(int radios, const std::string& prefix,
                     const std::vector<std::string>& memories = {});
    ~simulated_radios();
    simulated_radios(const simulated_radios&) = delete;
    simulated_radios& operator=(const simulated_radios&) = delete;

    bool ready() const { return ready_; }  // false: a line was printed
    std::string port(int k) const { return prefix_ + std::to_string(k); }
    int radios() const { return radios_; }

  private:
    int radios_;
    std::string prefix_;
    std::vector<pid_t> pids_;
    bool ready_ = false;
};

// One line of a --log.
struct log_line {
    std::string result;
    double duration_s = 0;
    double write_s = -1;  // -1: no write phase
};
std::vector<log_line> read_log(const std::string& path);

// The file's bytes; empty when it cannot be read.
std::string file_bytes(const std::string& path);
