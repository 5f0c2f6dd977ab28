#include "cli/cli_radio_options.h"

#include <CLI/CLI.hpp>

#include "cli/cli.h"

namespace {

// What --dry-run ends with, for every radio command's footer.
const char* const dry_run_note =
    " With --dry-run: 0 every port ready, 1 a port cannot be had, 2 usage or file trouble; "
    "nothing is asked, sent or written (its plan is a table; --json is refused with it).";

// What every radio command's footer adds to its statuses.
const char* const signals_note =
    " A closed standard error or output stops no radio (SIGPIPE is ignored), and SIGHUP, "
    "SIGINT or SIGTERM ignored at the start (nohup) stays ignored.";

// The shop register's part in every radio command.
const char* const register_note =
    " Each radio's phases are recorded in the shop register (--register FILE; --no-register "
    "records nothing, and so does --dry-run): a register that cannot be used is refused (2) "
    "before any port opens, and one that missed an operation mid-run makes the status 2 "
    "(the radios go on, the log keeps every line).";

}  // namespace

CLI::Option* add_port_option(CLI::App& sub, std::vector<std::string>& ports, const char* help) {
    return sub.add_option("-p,--port", ports, help)
        ->required()
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->type_name("PORT");
}

void add_file_and_ports(CLI::App& sub, std::string& file, const char* help,
                        std::vector<std::string>& ports) {
    cli_names_file(sub.add_option("FILE", file, help))->required()->type_name("");
    add_port_option(
        sub, ports,
        "a port: COM1 to COM4, a device path, or a device in this directory; repeat it for "
        "more radios");
}

void add_radio_options(CLI::App& sub, radio_options& o) {
    cli_names_file(sub.add_option("--trace", o.trace_path,
                                  "write every character sent and received, with its time, to "
                                  "FILE ('-' standard output)"))
        ->type_name("FILE");
    cli_names_file(
        sub.add_option("--log", o.log_path, "append one JSON line per radio and attempt to FILE"))
        ->type_name("FILE");
    sub.add_flag("--json", o.json,
                 "one JSON line per radio and attempt on standard output, as --log writes "
                 "them (formats.md); refused with --trace -, read's -o - or another output that "
                 "is standard output");
    sub.add_flag("-y,--yes", o.yes,
                 "start without asking; needed when standard input is not a terminal");
    sub.add_flag("--dry-run", o.dry_run,
                 "check the files and ports (each opened with its lock and let go), print each "
                 "port's plan (unit, LTR IDs, bytes, time) and send nothing");
}

std::string radio_footer(const std::string& statuses) {
    return statuses + dry_run_note + register_note + signals_note;
}
