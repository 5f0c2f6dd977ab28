// Radios on several ports at once: one thread per port, each running the
// link core on its own port (backup, write, verify, or a read alone), so
// one radio failing never stops the others. Each radio ends with one line
// in the log, its row in the progress display and, when it failed, a
// message saying why.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "encoding/personality.h"
#include "fleet/radio_guard.h"
#include "fleet/radio_log.h"
#include "fleet/radio_progress.h"
#include "fleet/radio_trace.h"

// A port as the user named it and the device that name stands for.
struct fleet_port {
    std::string name;    // "COM1", "/dev/serial/by-id/usb-..."
    std::string device;  // "/dev/ttyS0"
};

// What one radio gets.
struct fleet_job {
    int port = 0;                          // index into the ports
    std::string unit;                      // empty without units
    const unsigned char* image = nullptr;  // the image written or compared (2048 bytes)
    int length = 0;                        // the bytes of it a write sends
};

// One phase of one radio as it ended, for a record kept besides the log:
// what the radio held before it and after it (each 2048 bytes, or null
// when not known), the phase's own result (a phase that went well: read,
// written, verified or already held), its time and the first differing
// address of a mismatch (-1 none).
struct fleet_phase_end {
    const fleet_port& port;
    const fleet_job& job;
    radio_phase phase;
    const unsigned char* before;
    const unsigned char* after;
    radio_result result;
    double seconds;
    int address;
};

// What every radio of a round does, and where it reports.
struct fleet_settings {
    std::string command = "program";  // program, verify or read, for the log
    std::string backup_dir;           // when not empty, each radio is read first into it
    bool read_first = false;          // each radio read first even without a backup_dir
    // A radio read first whose own image is not one this radio's data file
    // can be (radio_guard.h) is written anyway, with a warning; otherwise
    // it is refused and not written.
    bool force = false;
    // With units: every unit of the fleet and its IDs. A radio read first
    // that holds another of these units' IDs than its own is refused the
    // same way (the fleet would have two radios on one ID), named against
    // units_source ("the units file").
    std::vector<unit_ids> fleet_units;
    std::string units_source = "the units file";
    bool write = true;
    bool verify = true;  // read back and compare (for the verify command: only this)
    bool read = false;   // the read command: only a read, its image written to output
    // Read each radio first (the backup's read, when there is one); a radio
    // that holds the image's bytes already is not written.
    bool skip_same = false;
    // The read's data file, checked and made ready by the caller: writes the
    // radio's 2048 bytes; false, with the file's name (thing, may be empty)
    // and the reason, when they could not be written.
    std::function<bool(const unsigned char* image, std::string& thing, std::string& why)>
        write_image;
    bool notices = true;  // the lock layer's notices shown as warnings (not when quiet)
    int pace_ms = 30;
    // When set (a write followed by its verify), asked once a round, in the
    // thread that runs it, after every radio's write and before any
    // read-back: true once the person has put the radios in programming
    // mode again, false to read none back.
    std::function<bool()> before_verify;
    std::string file;  // the data file's name, for the log and the messages
    int round = 1;
    radio_log* log = nullptr;      // may be null
    radio_trace* trace = nullptr;  // may be null
    radio_progress::mode progress = radio_progress::mode::plain;
    // Called from the port's thread as each phase of its radio ends (and
    // once, for the first phase, when the radio ended before any began);
    // may be empty.
    std::function<void(const fleet_phase_end&)> phase_ended;
};

struct fleet_outcome {
    radio_result result = radio_result::cancelled;
    bool log_failed = false;  // its log line could not be written (told)
    radio_log_entry entry;    // what the log was given for it, for --json
    // What the radio held when it was read first; empty when it was not.
    std::vector<unsigned char> held;
};

// Runs every job at once, each in its own thread, and waits for all.
std::vector<fleet_outcome> run_fleet_round(const std::vector<fleet_port>& ports,
                                           const std::vector<fleet_job>& jobs,
                                           const fleet_settings& settings);

// True for the results that count as a radio done well.
bool fleet_success(radio_result r);

// True when a radio's files went wrong (its log line, or the data file of a
// read or a backup): trouble with files, not with the radio.
bool fleet_file_trouble(const fleet_outcome& o);

// The phases every radio of a round goes through, in order.
std::vector<radio_phase> fleet_phases(const fleet_settings& settings);

// The name a backup of the port gets in dir at the local time stamp
// ("20240501-123456"): dir/<stamp>-<port>.rad, the port reduced to its last
// part and to letters, digits, '.', '-' and '_'; for a unit
// dir/<unit>-<stamp>.rad, every other character of the unit's name a '_'.
// "-2", "-3" ... added while a file of that name exists.
std::string backup_name(const std::string& dir, const std::string& stamp, const std::string& port,
                        const std::string& unit = "");
