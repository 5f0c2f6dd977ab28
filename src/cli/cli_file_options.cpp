#include "cli/cli_file_options.h"

#include <CLI/CLI.hpp>

#include "cli/cli.h"

void add_file_and_output(CLI::App& sub, file_and_output& args, const char* output_help) {
    cli_names_file(sub.add_option("FILE", args.file, "the data file ('-' standard input)"))
        ->required()
        ->type_name("");
    cli_names_file(sub.add_option("-o,--output", args.output, output_help))->type_name("OUT");
}

std::unique_ptr<cli_output> output_of(const file_and_output& args, const char* role) {
    if (args.output.empty()) return std::make_unique<cli_output>("", "-", role);
    return std::make_unique<cli_output>("-o", args.output, role);
}

int check_file_and_output(const file_and_output& args, cli_output& out) {
    return cli_check_files({{"FILE", args.file, "the data file"}}, {&out});
}
