/*
 * Declares the arguments of commands that read data files, and carries a command that turns one
 * into text from checked names to written output. The arguments are bound by reference, so what
 * they fill must outlive the parse. write_file_text checks input and output together, then calls
 * the command's make, and writes only if make returned cli_ok.
 */
#include "cli/cli_file_options.h"

void add_data_file_argument(CLI::App& sub, const char* name, std::string& file, const char* help) {
    cli_names_file(sub.add_option(name, file, help))->required()->type_name("");
}

void add_data_file_argument(CLI::App& sub, const char* name, std::vector<std::string>& files,
                            const char* help) {
    cli_names_file(sub.add_option(name, files, help))->required()->type_name("");
}

void add_file_and_output(CLI::App& sub, file_and_output& args, const char* output_help) {
    add_data_file_argument(sub, "FILE", args.file, "the data file ('-' standard input)");
    cli_names_file(sub.add_option("-o,--output", args.output, output_help))->type_name("OUT");
}

int write_file_text(const file_and_output& args, const char* role,
                    const std::function<int(std::string& text)>& make) {
    // An empty name can only mean that -o was not given, because cli_names_file makes an empty
    // name a usage error.
    const auto out = args.output.empty() ? std::make_unique<cli_output>("", "-", role)
                                         : std::make_unique<cli_output>("-o", args.output, role);
    if (cli_check_files({{"FILE", args.file, "the data file"}}, {out.get()}) != cli_ok)
        return cli_trouble;
    std::string text;
    const int status = make(text);
    if (status != cli_ok) return status;
    return out->write(text);
}
