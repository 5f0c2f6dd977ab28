// `qor doctor`: every check of the bench, in the order of how often each
// bites in the field (permissions and groups, the lock directory and who
// holds the ports, brltty and ModemManager, by-id names, the adapters).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "doctor/doctor_finding.h"
#include "doctor/system_view.h"

struct doctor_answer {
    doctor_findings findings;
    // What must be read and could not be (thing, why): trouble.
    std::vector<std::pair<std::string, std::string>> trouble;
    // Port names that are neither COM1..COM4 nor a device path.
    std::vector<std::string> bad_names;
};

// Runs the checks on the ports named (none: every serial device there is).
doctor_answer run_doctor(const system_view& view, const std::vector<std::string>& ports);

// 0 when every line is ok, 1 when one is a warn or a fail (something that
// would disturb or stop a transfer), 2 when something could not be read or
// a port name is bad.
int doctor_status(const doctor_answer& answer);
