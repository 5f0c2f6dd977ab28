// `qor dump`: the dump text of a data file's image, as eeprom.dum holds
// it. No dump file is left behind: only the output asked for is written.
#include <CLI/CLI.hpp>
#include <memory>
#include <string>

#include "cli/cli.h"
#include "cli/cli_file_options.h"
#include "cli/cli_io.h"
#include "encoding/eeprom_dump.h"
#include "files/data_file_check.h"

namespace {

struct dump_options {
    file_and_output io;
};

int run_dump(const dump_options& o) {
    const auto out = output_of(o.io, "the dump");
    if (check_file_and_output(o.io, *out) != cli_ok) return cli_trouble;
    unsigned char image[e2_size];
    const int status = cli_read_image(o.io.file, image);
    if (status != cli_ok) return status;
    // A file the radio cannot take is dumped all the same: the dump is how
    // its bytes are looked at.
    for (const std::string& why : data_file_refusals(image))
        cli_warning(cli_file_name(o.io.file), why + "; dumped as it stands");
    return out->write(eeprom_dump_text(image));
}

}  // namespace

void setup_dump_command(CLI::App& sub, int& status) {
    auto o = std::make_shared<dump_options>();
    add_file_and_output(sub, o->io, "write the dump to OUT ('-' standard output, the default)");
    cli_example(sub, "qor dump radio.rad | grep ' FF' | wc -l");
    sub.callback([o, &status] { status = run_dump(*o); });
}
