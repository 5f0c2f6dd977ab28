// Commands on radio: placeholder rows until the group is built.
#include <CLI/CLI.hpp>

#include "cli/cli.h"
#include "cli/cli_io.h"

void setup_program_command(CLI::App& sub, int& status) {
    sub.allow_extras();
    sub.callback([&status] {
        cli_error("program", "not built yet");
        status = cli_trouble;
    });
}

void setup_read_command(CLI::App& sub, int& status) {
    sub.allow_extras();
    sub.callback([&status] {
        cli_error("read", "not built yet");
        status = cli_trouble;
    });
}

void setup_verify_command(CLI::App& sub, int& status) {
    sub.allow_extras();
    sub.callback([&status] {
        cli_error("verify", "not built yet");
        status = cli_trouble;
    });
}

void setup_ports_command(CLI::App& sub, int& status) {
    sub.allow_extras();
    sub.callback([&status] {
        cli_error("ports", "not built yet");
        status = cli_trouble;
    });
}

