// `qor report`: the configuration report of a data file, the very text
// key 'W' writes for it. Nothing but the output asked for is written.
#include <string>

#include "cli/cli.h"
#include "cli/cli_file_options.h"
#include "cli/cli_io.h"
#include "encoding/personality.h"
#include "files/config_report.h"

namespace {

struct report_options : file_and_output {};

int run_report(const report_options& o) {
    return write_file_text(o, "the report", [&o](std::string& text) {
        unsigned char image[e2_size];
        personality p;
        const int status = cli_load_personality(o.file, image, p);
        if (status == cli_ok) text = config_report_text(p);
        return status;
    });
}

}  // namespace

void setup_report_command(CLI::App& sub, int& status) {
    setup_file_to_text(sub, status, "write the report to OUT ('-' standard output, the default)",
                       "qor report radio.rad -o radio.txt", run_report);
}
