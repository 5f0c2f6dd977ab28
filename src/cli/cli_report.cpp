// `qor report`: the configuration report of a data file, the very text
// key 'W' writes for it. Nothing but the output asked for is written.
#include <CLI/CLI.hpp>
#include <memory>
#include <string>

#include "cli/cli.h"
#include "cli/cli_file_options.h"
#include "cli/cli_io.h"
#include "encoding/personality.h"
#include "files/config_report.h"

namespace {

struct report_options {
    file_and_output io;
};

int run_report(const report_options& o) {
    const auto out = output_of(o.io, "the report");
    if (check_file_and_output(o.io, *out) != cli_ok) return cli_trouble;
    unsigned char image[e2_size];
    personality p;
    const int status = cli_load_personality(o.io.file, image, p);
    if (status != cli_ok) return status;
    return out->write(config_report_text(p));
}

}  // namespace

void setup_report_command(CLI::App& sub, int& status) {
    auto o = std::make_shared<report_options>();
    add_file_and_output(sub, o->io, "write the report to OUT ('-' standard output, the default)");
    cli_example(sub, "qor report radio.rad -o radio.txt");
    sub.callback([o, &status] { status = run_report(*o); });
}
