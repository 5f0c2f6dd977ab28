// `qor doctor [--port P...] [--json]`: what stands between this machine and
// a radio (permissions, groups, the lock directory, who holds the ports,
// brltty, ModemManager, by-id names, the adapters), one line per check with
// what to do. It changes nothing.
#include <CLI/CLI.hpp>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/cli_io.h"
#include "doctor/doctor.h"
#include "platform/serial_lock.h"

namespace {

struct doctor_options {
    std::vector<std::string> ports;
    bool json = false;
};

// A variable that is unset and one set to nothing both come back empty, which lets machine_view
// treat them alike. The test also keeps a null pointer out of the std::string.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The machine as doctor reads it: QOR_SYSROOT's tree, or this one.
system_view machine_view() {
    system_view view;
    const std::string root = environment("QOR_SYSROOT");
    if (!root.empty()) view.root = root;
    const std::string locks = environment("QOR_LOCK_DIR");
    // Chosen in order: QOR_LOCK_DIR exactly as given, even under another root; this system's own
    // serial_lock_dir() when the root is "/"; otherwise /var/lock as placed in the other tree.
    // With only QOR_SYSROOT=/tmp/t set, the third applies. The root has to be settled before this
    // line, which tests it.
    view.lock_dir = !locks.empty() ? locks : view.root == "/" ? serial_lock_dir() : view.place("/var/lock");
    return view;
}

std::string json_line(const doctor_finding& f) {
    // The ordered type keeps the keys in the order they are assigned here, which is the order the
    // help of --json gives.
    nlohmann::ordered_json j;
    j["check"] = f.check;
    j["subject"] = f.subject;
    j["status"] = doctor_grade_name(f.grade);
    j["found"] = f.found;
    j["fix"] = f.fix;
    // An indent of -1 keeps the object on one line. By default dump throws on text that is not
    // valid UTF-8; with replace, a stray byte in a finding becomes a replacement character
    // instead.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

int run_doctor_command(const doctor_options& o) {
    const doctor_answer answer = run_doctor(machine_view(), o.ports);
    for (const std::string& name : answer.bad_names)
        cli_error("doctor", "--port " + name + ": not a port; name COM1 to COM4 or a device path");
    // Every bad name is told before the command gives up, and one bad name is enough to leave all
    // findings unprinted.
    if (!answer.bad_names.empty()) return cli_trouble;
    std::string text;
    for (const doctor_finding& f : answer.findings) {
        text += o.json ? json_line(f) : doctor_text_line(f);
    }
    // The result is kept rather than returned at once, so that the trouble below is told even when
    // the findings could not be written.
    const int written = cli_write_output("-", text);
    for (const auto& [thing, why] : answer.trouble) cli_error(thing, why);
    // A failed write outranks the grades: findings that did not reach the reader must not end in
    // status 0 or 1.
    return written != cli_ok ? cli_trouble : doctor_status(answer);
}

}  // namespace

void setup_doctor_command(CLI::App& sub, int& status) {
    auto o = std::make_shared<doctor_options>();
    // A vector option would otherwise take several values after one flag. expected(1) limits each
    // -p to one, and TakeAll gathers the repeats, so "-p COM1 -p COM3" gives two ports. With no -p
    // the list stays empty.
    sub.add_option("-p,--port", o->ports,
                   "check only this port (COM1 to COM4 or a device path); may be repeated")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->type_name("PORT");
    sub.add_flag("--json", o->json,
                 "one JSON object per line: check, subject, status, found, fix");
    sub.footer(
        "One line per check: ok, warn or fail, what was found and, after 'fix:', what to\n"
        "do (the command to run, or the udev rule line to add). Doctor changes nothing.\n"
        "It looks at the serial devices qor ports lists (or the ports named), their\n"
        "owner, group and mode and whether this user can open them; the groups, telling\n"
        "'not a member' from 'added, but log out and in again'; the lock directory\n"
        "(QOR_LOCK_DIR or /var/lock); who holds each port (lock files, /proc/*/fd);\n"
        "brltty and ModemManager (ID_MM_DEVICE_IGNORE in /run/udev/data); by-id names\n"
        "that are missing or shared, with the by-path name to use; the USB adapters'\n"
        "vendor, product and chip. QOR_SYSROOT=DIR reads /proc, /sys, /dev, /run/udev\n"
        "and /etc under DIR instead (a testing aid).\n"
        "Exit status: 0 all ok, 1 something would stop or disturb a transfer (a warn or\n"
        "a fail), 2 trouble (bad usage, what must be read cannot be).");
    cli_example(sub, "qor doctor --port COM3");
    sub.callback([o, &status] { status = run_doctor_command(*o); });
}
