// `qor read`: one radio read into a data file.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <memory>

#include "cli/cli.h"
#include "cli/cli_io.h"
#include "cli/cli_json.h"
#include "cli/cli_radio_options.h"
#include "cli/radio_session.h"
#include "fleet/radio_fleet.h"
#include "fleet/radio_signals.h"

namespace {

// Deriving from radio_options lets one object go whole to check_json_output, check_session_files
// and run_one_round, which take the shared options.
struct read_options : radio_options {
    const CLI::App* command = nullptr;
    std::string output;
};

// Each check returns cli_trouble before run_one_round is reached, and the session files are opened
// only once the options, the ports, the outputs and the recording have been accepted.
int run_read(const read_options& r) {
    if (r.ports.size() != 1) {
        cli_error("read", "one --port: a read fills one data file");
        return cli_trouble;
    }
    // Only a terminal is refused: '-' with standard output piped or redirected goes on.
    if (r.output == "-" && isatty(STDOUT_FILENO)) {
        cli_error("read", "standard output is a terminal; name the data file with -o FILE.rad");
        return cli_trouble;
    }
    if (check_json_output("read", r, r.output) != cli_ok) return cli_trouble;
    std::vector<fleet_port> ports;
    if (resolve_ports("read", r.ports, ports) != cli_ok) return cli_trouble;
    // The data file is checked with the other outputs, so a read that
    // could not be kept never starts.
    cli_output output("-o", r.output, "the image");
    session_files files;
    if (check_session_files(r, ports, {}, &output, "", files) != cli_ok) return cli_trouble;
    radio_recording recording;
    if (recording.open(*r.command, r.dry_run) != cli_ok) return cli_trouble;
    if (open_session_files(files) != cli_ok) return cli_trouble;

    radio_cancel_guard guard;
    fleet_settings s = session_settings("read", r.output, files);
    s.read = true;  // a read alone: neither write nor verify
    // The lambda holds output by reference, so output must outlive the round; it does, since
    // run_one_round returns before this function's locals go. The length e2_size is given to the
    // string because an image may hold zero bytes, at which a plain C string would end.
    s.write_image = [&output](const unsigned char* image, std::string& thing, std::string& why) {
        return output.write(std::string(reinterpret_cast<const char*>(image), e2_size), thing, why);
    };
    // The one job has no unit name, no image and length 0, for a read has nothing to send.
    std::vector<fleet_job> jobs{{0, "", nullptr, 0}};
    return run_one_round("read", r, ports, jobs, s, files, recording, nullptr);
}

}  // namespace

void setup_read_command(CLI::App& sub, int& status) {
    // The options are shared because CLI11 fills the fields by reference while parsing, after this
    // function has returned; the copy of r in the callback keeps them alive.
    auto r = std::make_shared<read_options>();
    r->command = &sub;
    add_port_option(sub, r->ports,
                    "the port: COM1 to COM4, a device path, or a device in this directory");
    cli_names_file(sub.add_option("-o,--output", r->output,
                                  "the data file to write ('-' standard output, when it is not a "
                                  "terminal)"))
        ->required()
        ->type_name("FILE.rad");
    add_radio_options(sub, *r);
    sub.footer(radio_footer(
        "Exit status: 0 read and written, 1 the radio failed or holds an image this program "
        "does not read, 2 usage or file trouble, 130 cancelled (143 and 129 for SIGTERM and "
        "SIGHUP)."));
    cli_example(sub, "qor read --port COM1 -o radio.rad");
    sub.callback([&status, r] { status = run_read(*r); });
}
