// A dry run of a radio command (--dry-run): everything a run checks before
// it sends anything, each port opened as a run opens it (its lock file
// taken, the exclusive use, 1200 baud 8N1) and let go again at once, and
// each port's plan on standard output. Nothing is sent and no file is
// written or made.
#pragma once

#include <string>
#include <vector>

#include "fleet/radio_fleet.h"

// Checks that the log could be opened for appending, without making it or
// changing it. cli_ok, or cli_trouble with the message told in the words
// the real open uses.
int check_log_appendable(const std::string& path);

// The time one radio of the round takes, every phase from its first
// character to the silence that ends its last read, at the settings' pace.
double job_time_ms(const fleet_job& job, const fleet_settings& settings);

// The plan of a round as a table: a header, then one line per job with its
// port, device, unit, phases, the bytes written or compared (a read: the
// radio's whole memory), the time it takes and the LTR IDs its image gives
// the trunked channels. "-" where there is nothing to say.
std::string dry_run_plan(const std::vector<fleet_port>& ports, const std::vector<fleet_job>& jobs,
                         const fleet_settings& settings);

// Opens every job's port and lets every one go again. cli_ok; cli_negative
// when a port cannot be had (each told as a run tells it, and counted in
// failed); the cancel status after Ctrl-C.
int dry_run_ports(const std::vector<fleet_port>& ports, const std::vector<fleet_job>& jobs,
                  int& failed);

// The whole dry run of a round: the ports, then the plan on standard
// output and a line saying how it went. The status a run would start
// with: cli_ok when every port is ready.
int dry_run_round(const std::vector<fleet_port>& ports, const std::vector<fleet_job>& jobs,
                  const fleet_settings& settings);
