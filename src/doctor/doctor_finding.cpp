#include "doctor/doctor_finding.h"

#include <cctype>

const char* doctor_grade_name(doctor_grade g) {
    switch (g) {
        case doctor_grade::ok:
            return "ok";
        case doctor_grade::warn:
            return "warn";
        case doctor_grade::fail:
            return "fail";
    }
    return "fail";
}

std::string doctor_text_line(const doctor_finding& f) {
    std::string grade = doctor_grade_name(f.grade);
    grade.resize(6, ' ');
    // "brltty: not running", not "brltty brltty: ...".
    std::string lower = f.subject;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string subject = lower == f.check ? f.subject : f.check + " " + f.subject;
    std::string line = grade + subject + ": " + f.found + (f.fix.empty() ? "" : "; fix: " + f.fix);
    // Process names and a USB device's own words come from outside: no
    // control character of theirs reaches the terminal.
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return line + "\n";
}
