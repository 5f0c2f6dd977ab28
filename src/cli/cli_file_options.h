// What the data commands share: a data file argument, and for the report
// and the dump the data file with where its text goes.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/cli_outputs.h"

// A required argument naming data files ('-' standard input); help is its
// line of help.
void add_data_file_argument(CLI::App& sub, const char* name, std::string& file, const char* help);
void add_data_file_argument(CLI::App& sub, const char* name, std::vector<std::string>& files,
                            const char* help);

// The data file and the output of a command that turns one into a text.
struct file_and_output {
    std::string file;
    std::string output;  // empty: standard output
};

// Binds FILE and -o,--output to args; output_help is -o's line of help.
void add_file_and_output(CLI::App& sub, file_and_output& args, const char* output_help);

// The text make gives for the data file, written to OUT or to standard
// output when none is named: the data file and the output are checked
// together first (cli_check_files), make tells its own failures. role is
// what the output is to the command ("the report"). cli_ok, or make's
// status, or cli_trouble (told).
int write_file_text(const file_and_output& args, const char* role,
                    const std::function<int(std::string& text)>& make);

// Sets up a command that turns a data file into a text: its options (a
// file_and_output) bound, its example, and run as its callback.
template <class Options>
void setup_file_to_text(CLI::App& sub, int& status, const char* output_help, const char* example,
                        int (*run)(const Options&)) {
    auto o = std::make_shared<Options>();
    add_file_and_output(sub, *o, output_help);
    cli_example(sub, example);
    sub.callback([o, run, &status] { status = run(*o); });
}
