// `qor history [UNIT...] [--fleet NAME] [--since DATE] [--json]`: what the
// shop register holds of the radios, newest first, as a table or as JSON
// lines.
#include <CLI/CLI.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/cli_io.h"
#include "register/register_time.h"
#include "register/shop_register.h"

namespace {

// The digits of a hash the table shows; `qor image` takes them.
constexpr std::size_t short_hash = 12;

struct history_options {
    const CLI::App* command = nullptr;
    std::vector<std::string> units;
    std::string fleet;
    std::string since;
    bool json = false;
};

constexpr const char* table_header =
    "TIME                 JOB  COMMAND  PHASE   PORT          FLEET       UNIT        RESULT"
    "             IMAGE         ADDRESS\n";

std::string address_text(int address) {
    return address >= 0 ? text_format("0x%04X", static_cast<unsigned>(address)) : std::string();
}

// The table's time: the local date and time to the second.
std::string table_time(std::int64_t ms) {
    std::string t = register_time_text(ms).substr(0, 19);
    t[10] = ' ';
    return t;
}

// A column of the table: the text, then spaces to its width and one more
// (a longer text pushes the rest along).
void column(std::string& line, const std::string& text, std::size_t width) {
    line += text.empty() ? "-" : text;
    const std::size_t used = text.empty() ? 1 : text.size();
    line.append(used < width ? width - used + 1 : 1, ' ');
}

// Written by hand rather than through printf: a history of many thousands
// of lines spends its time here.
std::string table_line(const history_entry& e) {
    std::string line;
    line.reserve(160);
    line += table_time(e.time_ms);
    const std::string job = std::to_string(e.job);
    line.append(job.size() < 6 ? 6 - job.size() : 1, ' ');
    line += job;
    line += "  ";
    column(line, e.command, 8);
    column(line, e.phase, 7);
    column(line, e.port, 13);
    column(line, e.fleet, 11);
    column(line, e.unit, 11);
    column(line, e.result, 18);
    column(line, e.image_sha256().substr(0, short_hash), 13);
    line += address_text(e.address);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line + "\n";
}

nlohmann::ordered_json text_or_null(const std::string& text) {
    return text.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(text);
}

std::string json_line(const history_entry& e) {
    nlohmann::ordered_json j;
    j["time"] = register_time_text(e.time_ms);
    j["job"] = e.job;
    j["command"] = e.command;
    j["phase"] = e.phase;
    j["port"] = e.port;
    j["device"] = e.device;
    j["fleet"] = text_or_null(e.fleet);
    j["unit"] = text_or_null(e.unit);
    j["result"] = e.result;
    j["image_sha256"] = text_or_null(e.image_sha256());
    j["before_sha256"] = text_or_null(e.before_sha256);
    j["after_sha256"] = text_or_null(e.after_sha256);
    j["duration_s"] = static_cast<double>(e.duration_ms) / 1000.0;
    j["address"] = text_or_null(address_text(e.address));
    // Names come from the user and need not be UTF-8.
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

int run_history(const history_options& o) {
    history_filter filter;
    filter.units = o.units;
    filter.fleet = o.fleet;
    std::string why;
    if (!o.since.empty() && !register_parse_time(o.since, filter.since_ms, why)) {
        cli_error("--since", why);
        return cli_trouble;
    }
    cli_output out("", "-", "the history");
    if (cli_check_files({}, {&out}) != cli_ok) return cli_trouble;
    std::unique_ptr<shop_register> reg;
    if (cli_open_register(*o.command, register_access::read, reg) != cli_ok) return cli_trouble;
    cli_register_lines lines(out);
    std::size_t shown = 0;
    const register_status st = reg->history(
        filter,
        [&](const history_entry& e) {
            if (shown++ == 0 && !o.json && !lines.add(table_header)) return false;
            return lines.add(o.json ? json_line(e) : table_line(e));
        },
        why);
    if (st == register_status::ok && shown == 0)
        cli_note(reg->name(), "no operations recorded that match");
    return lines.end(st, reg->name(), why);
}

}  // namespace

void setup_history_command(CLI::App& sub, int& status) {
    auto o = std::make_shared<history_options>();
    o->command = &sub;
    sub.add_option("UNIT", o->units, "only these units (their names, as in the units file)")
        ->type_name("");
    sub.add_option("--fleet", o->fleet, "only the units of this fleet or customer")
        ->type_name("NAME");
    sub.add_option("--since", o->since,
                   "only operations from this local time on: YYYY-MM-DD or YYYY-MM-DDTHH:MM[:SS]")
        ->type_name("DATE");
    sub.add_flag("--json", o->json, "JSON lines on standard output instead of the table");
    sub.footer(
        "One operation a line, newest first: its time, job, command, phase (backup,\n"
        "write, verify, read), port, fleet, unit, result (the log's words), the first\n"
        "12 hex digits of the image written or read, and the first differing address.\n"
        "With --json, one object a line: time, job, command, phase, port, device,\n"
        "fleet, unit, result, image_sha256, before_sha256, after_sha256, duration_s,\n"
        "address. A register that is not there yet is trouble (2); nothing is made.");
    cli_example(sub, "qor history CAB-7 --since 2024-05-01");
    sub.callback([o, &status] { status = run_history(*o); });
}
