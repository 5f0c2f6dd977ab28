// What the commands on radios (program, read, verify) share of their
// options: the ports, the log and trace, --json, --yes and --dry-run, made
// the same way for each; and what each one's footer ends with.
#pragma once

#include <string>
#include <vector>

namespace CLI {
class App;
class Option;
}  // namespace CLI

struct radio_options {
    std::vector<std::string> ports;
    std::string trace_path;
    std::string log_path;
    bool yes = false;
    // Check everything and tell each port's plan; open each port and let
    // it go again, send nothing, write nothing.
    bool dry_run = false;
    bool json = false;  // each radio's log line on standard output too
};

// -p/--port: one value each time, so a data file after it is never taken
// for a port; the option may be repeated. Gives the option back.
CLI::Option* add_port_option(CLI::App& sub, std::vector<std::string>& ports, const char* help);

// The data file (the FILE argument, described by help) and the ports of a
// command that goes to several radios at once.
void add_file_and_ports(CLI::App& sub, std::string& file, const char* help,
                        std::vector<std::string>& ports);

// --trace, --log, --json, -y/--yes and --dry-run, in that order.
void add_radio_options(CLI::App& sub, radio_options& o);

// The command's footer: its exit statuses, then what --dry-run ends with
// and what becomes of the signals, as every radio command says them.
std::string radio_footer(const std::string& statuses);

// --pace MS, the ms after each character sent: 0 to 1000, and below the
// radio's 30 only with force (then a warning). cli_ok, or cli_trouble told
// under the command's name.
int check_pace(const std::string& command, int pace_ms, bool force);
