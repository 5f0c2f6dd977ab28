/*
 * Declares the options that commands on radios have in common, builds the shared tail of their
 * help footers and checks a requested pace. The add functions bind options to variables the caller
 * owns, which CLI11 fills only when it parses, so those variables must stay in place until then.
 * check_pace works on the parsed values and so belongs at the start of a run, before anything is
 * sent.
 */
#include "cli/cli_radio_options.h"

#include <CLI/CLI.hpp>

#include "cli/cli.h"
#include "cli/cli_io.h"

namespace {

// What --dry-run ends with, for every radio command's footer.
const char* const dry_run_note =
    " With --dry-run: 0 every port ready, 1 a port cannot be had, 2 usage or file trouble; "
    "nothing is asked, sent or written (its plan is a table; --json is refused with it).";

// What every radio command's footer adds to its statuses.
const char* const signals_note =
    " A closed standard error or output stops no radio (SIGPIPE is ignored), and SIGHUP, "
    "SIGINT or SIGTERM ignored at the start (nohup) stays ignored.";

// How a radio whose adapter goes away mid-transfer is told.
const char* const unplugged_note =
    " An adapter that goes away mid-transfer (EIO, ENXIO, a hang-up) is told as \"PORT "
    "(DEVICE): the device went away (cable unplugged?)\", with its /dev/serial/by-path name "
    "when it has one, and logged as unplugged; the other ports go on.";

// The radio needs 30 ms after each character; slower is always safe.
constexpr int radio_pace_ms = 30;
// Both ends of the range are allowed: 0 and 1000 pass the range test, -1 and 1001 do not.
constexpr int slowest_pace_ms = 1000;

// The shop register's part in every radio command.
const char* const register_note =
    " Each radio's phases are recorded in the shop register (--register FILE, or a server's "
    "postgresql:// URI; --no-register "
    "records nothing, and so does --dry-run): a register that cannot be used is refused (2) "
    "before any port opens, and one that missed an operation mid-run makes the status 2 "
    "(the radios go on, the log keeps every line).";

}  // namespace

// Returns the option so that a caller can refine it further. Repeated values are gathered in ports
// in the order given; with none at all the parse fails.
CLI::Option* add_port_option(CLI::App& sub, std::vector<std::string>& ports, const char* help) {
    return sub.add_option("-p,--port", ports, help)
        ->required()
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->type_name("PORT");
}

// For commands that start from a data file. help describes the file only, since the text for the
// ports is the same for each caller.
void add_file_and_ports(CLI::App& sub, std::string& file, const char* help,
                        std::vector<std::string>& ports) {
    cli_names_file(sub.add_option("FILE", file, help))->required()->type_name("");
    add_port_option(
        sub, ports,
        "a port: COM1 to COM4, a device path, or a device in this directory; repeat it for "
        "more radios");
}

// Stores the values without weighing them against each other, so conflicts such as --json with
// --dry-run are not caught by the parser.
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

// Puts the command's own statuses first. Each note begins with a space and ends its sentence, so
// they join without separators; a new note has to do the same.
std::string radio_footer(const std::string& statuses) {
    return statuses + unplugged_note + dry_run_note + register_note + signals_note;
}

// Gives cli_ok when the run may go on and cli_trouble, with the error told, when it may not. For
// example 30 passes silently, 20 is refused without force and passes with a warning with it, and
// 1001 is refused either way.
int check_pace(const std::string& command, int pace_ms, bool force) {
    // Tested before force is looked at, so --force cannot carry a pace outside the range.
    if (pace_ms > slowest_pace_ms || pace_ms < 0) {
        cli_error(command, text_format("--pace %d: a pace is 0 to %d ms after each character",
                                       pace_ms, slowest_pace_ms));
        return cli_trouble;
    }
    // From here on the pace is known to be below what the radio needs, and only force decides.
    if (pace_ms >= radio_pace_ms) return cli_ok;
    if (!force) {
        cli_error(command, text_format("--pace %d: below the %d ms the radio needs after each "
                                       "character; add --force to go faster anyway",
                                       pace_ms, radio_pace_ms));
        return cli_trouble;
    }
    // A warning only: the caller gets cli_ok and goes on at the faster pace.
    cli_warning("", text_format("--pace %d: below the %d ms the radio needs; a radio may lose "
                                "characters, and only the verify will tell",
                                pace_ms, radio_pace_ms));
    return cli_ok;
}
