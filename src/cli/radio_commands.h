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
    bool json = false;  // each radio's log line on standard output too
};

struct program_request : radio_request {
    std::string file;
    bool verify = true;
    std::string backup_dir;
    int pace_ms = 30;
    bool force = false;
    std::string units_path;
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
