// Commands on radios: their options; the work is in the radio_* files.
#include <CLI/CLI.hpp>
#include <memory>

#include "cli/cli.h"
#include "cli/cli_io.h"
#include "cli/radio_commands.h"

namespace {

// What every radio command's footer adds to its statuses.
const std::string signals_note =
    " A closed standard error or output stops no radio (SIGPIPE is ignored), and SIGHUP, "
    "SIGINT or SIGTERM ignored at the start (nohup) stays ignored.";

// Each --port takes one value, so a data file after it is never taken for
// a port; the option may be repeated.
CLI::Option* add_ports(CLI::App& sub, std::vector<std::string>& ports, const char* help) {
    // In CLI11, expected(1) with the default policy makes a second --port an error; TakeAll is
    // what lets the option be repeated, and the values reach ports in command line order.
    return sub.add_option("-p,--port", ports, help)
        ->required()
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->type_name("PORT");
}

// Binds each option straight to a field of r, and CLI11 writes those fields only when it parses,
// well after this returns. The object must therefore outlive the parse, which the callers see to
// by keeping it in a shared_ptr that their callback also holds.
void add_shared(CLI::App& sub, radio_request& r) {
    cli_names_file(sub.add_option("--trace", r.trace_path,
                                  "write every character sent and received, with its time, to "
                                  "FILE ('-' standard output)"))
        ->type_name("FILE");
    cli_names_file(
        sub.add_option("--log", r.log_path, "append one JSON line per radio and attempt to FILE"))
        ->type_name("FILE");
    // Only stored here. The parser is given no excludes for the other outputs the help names, so
    // such a clash does not stop the parse itself.
    sub.add_flag("--json", r.json,
                 "one JSON line per radio and attempt on standard output, as --log writes "
                 "them (formats.md); refused with --trace -, read's -o - or another output that "
                 "is standard output");
    sub.add_flag("-y,--yes", r.yes,
                 "start without asking; needed when standard input is not a terminal");
    sub.add_flag("--dry-run", r.dry_run,
                 "check the files and ports (each opened with its lock and let go), print each "
                 "port's plan (unit, LTR IDs, bytes, time) and send nothing");
}

// What --dry-run ends with, for every radio command's footer.
const std::string dry_run_note =
    " With --dry-run: 0 every port ready, 1 a port cannot be had, 2 usage or file trouble; "
    "nothing is asked, sent or written (its plan is a table; --json is refused with it).";

}  // namespace

// The request lives on the heap because the bound options and the callback use it after this
// function has returned. The callback's copy of r keeps it alive as long as sub keeps the
// callback. status is held by reference, so the caller's variable must outlive the parse.
void setup_program_command(CLI::App& sub, int& status) {
    auto r = std::make_shared<program_request>();
    // A name without dashes makes this a positional argument, and required() turns a command line
    // without it into a parse error. The empty type name keeps CLI11 from printing a type beside
    // it in the help.
    cli_names_file(sub.add_option("FILE", r->file, "the data file to program ('-' standard input)"))
        ->required()
        ->type_name("");
    add_ports(sub, r->ports,
              "a port: COM1 to COM4, a device path, or a device in this directory; repeat it for "
              "more radios");
    // A lambda rather than a bound bool, as the flag means the opposite of the field: giving it
    // sets verify to false, and leaving it out keeps the request's own initial value.
    sub.add_flag(
        "--no-verify", [r](std::int64_t) { r->verify = false; },
        "do not read each radio back and compare");
    cli_names_file(sub.add_option("--backup", r->backup_dir,
                                  "read each radio first into DIR/<time>-<port>.rad (with "
                                  "--units DIR/<unit>-<time>.rad), DIR made if need be; a radio "
                                  "whose backup fails is not written"))
        ->type_name("DIR");
    // CLI11 lists options in the help in the order they are added, so moving this call moves the
    // whole shared group.
    add_shared(sub, *r);
    // No range is set on the option, so --pace 2000 still parses. The limits in the help are those
    // check_pace keeps, and it needs the parsed --force as well as the number.
    sub.add_option("--pace", r->pace_ms,
                   "ms after each character sent, 0 to 1000 (default 30, what the radio needs); "
                   "below 30 needs --force")
        ->type_name("MS");
    sub.add_flag("--force", r->force, "allow a --pace below 30 ms");
    // The pointer is kept for --only below, which needs this option. The dependency runs one way:
    // --units may be given without --only, but --only without --units is a parse error.
    CLI::Option* units =
        cli_names_file(
            sub.add_option(
                "--units", r->units_path,
                "CSV of unit,ltr_id[,chN_ltr_id...]: each radio gets the next unit's LTR "
                "IDs, a round of ports at a time (with --yes: one round, then the units left are "
                "listed)"))
            ->type_name("UNITS.csv");
    // No delimiter is set, so CLI11 does not split at commas: "--only A3,A7" arrives as the one
    // string "A3,A7", while "--only A3 --only A7" arrives as two. Code that uses the list must
    // handle both forms and keep their order.
    sub.add_option("--only", r->only,
                   "program only these units of --units, in this order (names separated by "
                   "commas, or the option repeated); a name not in the file is refused")
        ->type_name("UNIT[,UNIT...]")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->needs(units);
    // The + works because dry_run_note is a std::string; two bare literals or char pointers could
    // not be added this way. Both notes start with a space, so they follow the statuses directly.
    sub.footer(
        "Exit status: 0 every radio verified (or written, with --no-verify; with --units, "
        "every unit, though some took a second round), 1 a radio failed or units remain, 2 "
        "usage or file trouble, 130 cancelled (143 and 129 for SIGTERM and SIGHUP)." +
        dry_run_note + signals_note);
    cli_example(sub,
                "qor program fleet.rad --port COM1 --port /dev/ttyUSB1 --log radios.log\n"
                "  qor program fleet.rad -p COM1 --units units.csv --only A3,A7 --yes");
    // Runs once CLI11 has parsed the arguments, so the fields are filled by then. A callback
    // returns nothing, hence the result goes out through status.
    sub.callback([&status, r] { status = run_program(*r); });
}

// The data file is an output here, so there is no positional FILE. add_ports still accepts a
// repeated --port, so r->ports can hold more than one entry when run_read gets it, whatever the
// singular in the help suggests.
void setup_read_command(CLI::App& sub, int& status) {
    auto r = std::make_shared<read_request>();
    add_ports(sub, r->ports,
              "the port: COM1 to COM4, a device path, or a device in this directory");
    // Required, so there is no default name that a read could silently write to.
    cli_names_file(sub.add_option("-o,--output", r->output,
                                  "the data file to write ('-' standard output, when it is not a "
                                  "terminal)"))
        ->required()
        ->type_name("FILE.rad");
    add_shared(sub, *r);
    sub.footer(
        "Exit status: 0 read and written, 1 the radio failed or holds an image this program "
        "does not read, 2 usage or file trouble, 130 cancelled (143 and 129 for SIGTERM and "
        "SIGHUP)." +
        dry_run_note + signals_note);
    cli_example(sub, "qor read --port COM1 -o radio.rad");
    sub.callback([&status, r] { status = run_read(*r); });
}

// Takes the file, the ports and the shared options only. Status 1 covers both a radio that differs
// and one that failed, so a script cannot tell them apart by the status alone.
void setup_verify_command(CLI::App& sub, int& status) {
    auto r = std::make_shared<verify_request>();
    cli_names_file(
        sub.add_option("FILE", r->file, "the data file to compare with ('-' standard input)"))
        ->required()
        ->type_name("");
    add_ports(sub, r->ports,
              "a port: COM1 to COM4, a device path, or a device in this directory; repeat it for "
              "more radios");
    add_shared(sub, *r);
    sub.footer(
        "Exit status: 0 every radio holds the file, 1 a radio differs or failed, 2 usage or "
        "file trouble, 130 cancelled (143 and 129 for SIGTERM and SIGHUP)." +
        dry_run_note + signals_note);
    cli_example(sub, "qor verify radio.rad --port COM1");
    sub.callback([&status, r] { status = run_verify(*r); });
}

// Names no port and takes none of the shared options, so its footer leaves out the dry run and
// signal notes too. The single bool is in a shared_ptr for the same reason as the requests above:
// a local would be gone when the parse writes to it.
void setup_ports_command(CLI::App& sub, int& status) {
    auto json = std::make_shared<bool>(false);
    sub.add_flag("--json", *json,
                 "one JSON document on standard output instead of the table (formats.md)");
    sub.footer(
        "Lists /dev/ttyS* that are UARTs, /dev/ttyUSB*, /dev/ttyACM* and the "
        "/dev/serial/by-id/ names, which of COM1 to COM4 points where (QOR_COM1 to "
        "QOR_COM4 change them), and who holds each port.");
    cli_example(sub, "qor ports | grep free");
    sub.callback([&status, json] { status = run_ports(*json); });
}
