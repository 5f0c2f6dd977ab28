// The radio commands behind `qor program`, `qor verify`, `qor read` and
// `qor ports`, each given what its options said; each returns the exit
// status.
#pragma once

#include <string>
#include <vector>

// The options every command on radios shares.
struct radio_request {
    std::vector<std::string> ports;
    std::string trace_path;
    std::string log_path;
    bool yes = false;
    // Check everything and tell each port's plan; open each port and let
    // it go again, send nothing, write nothing.
    bool dry_run = false;
    bool json = false;  // each radio's log line on standard output too
};

struct program_request : radio_request {
    std::string file;
    bool verify = true;
    std::string backup_dir;
    int pace_ms = 30;
    bool force = false;
    std::string units_path;
    // --only: the units to program, each value a unit's name or names
    // separated by commas; empty for every unit of the file.
    std::vector<std::string> only;
};

struct verify_request : radio_request {
    std::string file;
};

struct read_request : radio_request {
    std::string output;
};

int run_program(const program_request& r);
int run_verify(const verify_request& r);
int run_read(const read_request& r);
int run_ports(bool json);
