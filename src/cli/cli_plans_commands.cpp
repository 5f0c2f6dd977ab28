// Commands on plans: placeholder rows until the group is built.
#include <CLI/CLI.hpp>

#include "cli/cli.h"
#include "cli/cli_io.h"

void setup_export_command(CLI::App& sub, int& status) {
    sub.allow_extras();
    sub.callback([&status] {
        cli_error("export", "not built yet");
        status = cli_trouble;
    });
}

void setup_import_command(CLI::App& sub, int& status) {
    sub.allow_extras();
    sub.callback([&status] {
        cli_error("import", "not built yet");
        status = cli_trouble;
    });
}

