// The command table and the one parser that builds every command.
#include "cli/cli.h"

#include <CLI/CLI.hpp>
#include <string>

#include "cli/cli_io.h"

#ifndef QOR_VERSION
#define QOR_VERSION "0"
#endif

namespace {

// Like the main menu's dispatch table: a command is a row.
constexpr cli_command commands[] = {
    {"report", "the configuration report of a data file", setup_report_command},
    {"dump", "the dump text of a data file's image (the eeprom.dum format)", setup_dump_command},
    {"check", "whether data files are ones this radio can take, and what they hold",
     setup_check_command},
    {"diff", "the differences between two data files, in the report's terms", setup_diff_command},
    {"export", "a data file as a channel plan (CSV or JSON)", setup_export_command},
    {"import", "a data file built from a channel plan (CSV or JSON)", setup_import_command},
    {"program", "program radios with a data file, then read each back and compare",
     setup_program_command},
    {"read", "read a radio into a data file", setup_read_command},
    {"verify", "read a radio and compare it with a data file", setup_verify_command},
    {"ports", "list this machine's serial ports and who holds them", setup_ports_command},
};

std::string failure_message(const CLI::App* app, const CLI::Error& e) {
    std::string name = app->get_name();
    std::string text = "qor: ";
    text += e.what();
    text += "\nRun '";
    text += name == "qor" ? std::string("qor") : "qor " + name;
    text += " --help' for more information.\n";
    return text;
}

}  // namespace

int cli_main(int argc, char** argv) {
    CLI::App app{"The radio programming tool. Without a command, the full-screen program.\n"
                 "Exit status: 0 done (for diff and verify: the same; for check: all good),\n"
                 "1 the answer is no, 2 trouble (bad usage, a file that cannot be read or\n"
                 "written), 130 cancelled.",
                 "qor"};
    app.set_version_flag("--version", "qor " QOR_VERSION);
    app.require_subcommand(1);
    app.fallthrough();
    app.failure_message(failure_message);
    bool quiet = false;
    int verbose = 0;
    app.add_flag("-q,--quiet", quiet, "only errors on standard error");
    app.add_flag("-v,--verbose", verbose, "more detail on standard error (repeatable)");

    int status = cli_ok;
    for (const cli_command& c : commands) {
        CLI::App* sub = app.add_subcommand(c.name, c.help);
        sub->failure_message(failure_message);
        c.setup(*sub, status);
    }
    // The levels must hold before a command's callback runs.
    app.parse_complete_callback([&] { cli_verbosity = quiet ? 0 : 1 + verbose; });
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        return code == 0 ? cli_ok : cli_trouble;
    }
    return status;
}
