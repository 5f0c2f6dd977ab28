// Commands on files: placeholder rows until the group is built.
#include <CLI/CLI.hpp>

#include "cli/cli.h"
#include "cli/cli_io.h"

void setup_report_command(CLI::App& sub, int& status) {
    sub.allow_extras();
    sub.callback([&status] {
        cli_error("report", "not built yet");
        status = cli_trouble;
    });
}

void setup_dump_command(CLI::App& sub, int& status) {
    sub.allow_extras();
    sub.callback([&status] {
        cli_error("dump", "not built yet");
        status = cli_trouble;
    });
}

void setup_check_command(CLI::App& sub, int& status) {
    sub.allow_extras();
    sub.callback([&status] {
        cli_error("check", "not built yet");
        status = cli_trouble;
    });
}

void setup_diff_command(CLI::App& sub, int& status) {
    sub.allow_extras();
    sub.callback([&status] {
        cli_error("diff", "not built yet");
        status = cli_trouble;
    });
}

