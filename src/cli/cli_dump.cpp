// `qor dump`: the dump text of a data file's image, as eeprom.dum holds
// it. No dump file is left behind: only the output asked for is written.
#include <string>

#include "cli/cli.h"
#include "cli/cli_file_options.h"
#include "cli/cli_io.h"
#include "encoding/eeprom_dump.h"
#include "files/data_file_check.h"

namespace {

struct dump_options : file_and_output {};

int run_dump(const dump_options& o) {
    return write_file_text(o, "the dump", [&o](std::string& text) {
        unsigned char image[e2_size];
        const int status = cli_read_image(o.file, image);
        if (status != cli_ok) return status;
        // A file the radio cannot take is dumped all the same: the dump is
        // how its bytes are looked at.
        for (const std::string& why : data_file_refusals(image))
            cli_warning(cli_file_name(o.file), why + "; dumped as it stands");
        text = eeprom_dump_text(image);
        return static_cast<int>(cli_ok);
    });
}

}  // namespace

void setup_dump_command(CLI::App& sub, int& status) {
    setup_file_to_text(sub, status, "write the dump to OUT ('-' standard output, the default)",
                       "qor dump radio.rad | grep ' FF' | wc -l", run_dump);
}
