// What the report and the dump share: a data file and where its text goes.
#pragma once

#include <memory>
#include <string>

#include "cli/cli_outputs.h"

namespace CLI {
class App;
}  // namespace CLI

// The data file and the output of a command that turns one into a text.
struct file_and_output {
    std::string file;
    std::string output;  // empty: standard output
};

// Binds FILE and -o,--output to args; output_help is -o's line of help.
void add_file_and_output(CLI::App& sub, file_and_output& args, const char* output_help);

// The output: OUT, or standard output when none is named. role is what it
// is to the command ("the report"), as the messages call it.
std::unique_ptr<cli_output> output_of(const file_and_output& args, const char* role);

// The check of the data file and the output together (cli_check_files):
// cli_ok, or cli_trouble told.
int check_file_and_output(const file_and_output& args, cli_output& out);
