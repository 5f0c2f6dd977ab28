// One line of the doctor's answer: a check, what it looked at, what it
// found, and what a user would do about it. The doctor only says the fix.
#pragma once

#include <string>
#include <vector>

enum class doctor_grade {
    ok,    // nothing to do
    warn,  // something that can disturb a transfer
    fail,  // something that stops one
};

struct doctor_finding {
    std::string check;    // "port", "group", "lock-dir", "holder", "brltty", ...
    std::string subject;  // "/dev/ttyUSB0", "dialout", "/var/lock", ...
    doctor_grade grade = doctor_grade::ok;
    std::string found;  // what was found, in words
    std::string fix;    // the command or line a user would use; empty when ok
};

using doctor_findings = std::vector<doctor_finding>;

// "ok", "warn", "fail".
const char* doctor_grade_name(doctor_grade g);

// The line as the person reads it: the grade in a column of six, the check
// and what it looked at, what was found, and "; fix: " what to do.
// "fail  group dialout: tech is not a member; fix: sudo usermod ...".
// A control character (from a process's name, an adapter's words) is '?'.
std::string doctor_text_line(const doctor_finding& f);
