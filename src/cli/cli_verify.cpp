// `qor verify`: each radio read and compared with the data file.
#include <CLI/CLI.hpp>
#include <memory>

#include "cli/cli.h"
#include "cli/cli_io.h"
#include "cli/cli_json.h"
#include "cli/cli_radio_options.h"
#include "cli/radio_session.h"
#include "fleet/radio_fleet.h"
#include "fleet/radio_signals.h"
#include "link/link_core.h"

namespace {

// Adds to the shared radio options the two things only this command carries: the parsed command
// itself, which the recording is opened with, and the data file's name.
struct verify_options : radio_options {
    const CLI::App* command = nullptr;
    std::string file;
};

// The checks that only look come first and the steps that open the recording and the session files
// come last, so a bad port or an unreadable data file ends the run with cli_trouble before either
// is opened.
int run_verify(const verify_options& r) {
    if (check_json_output("verify", r) != cli_ok) return cli_trouble;
    std::vector<fleet_port> ports;
    if (resolve_ports("verify", r.ports, ports) != cli_ok) return cli_trouble;
    session_files files;
    if (check_session_files(r, ports, {{"FILE", r.file, "the data file"}}, nullptr, "", files) !=
        cli_ok)
        return cli_trouble;
    unsigned char image[e2_size];
    if (load_radio_image(r.file, image) != cli_ok) return cli_trouble;
    radio_recording recording;
    if (recording.open(*r.command, r.dry_run) != cli_ok) return cli_trouble;
    if (open_session_files(files) != cli_ok) return cli_trouble;

    radio_cancel_guard guard;
    fleet_settings s = session_settings("verify", r.file, files);
    s.write = false;
    std::vector<fleet_job> jobs;
    // Each port gets one job, with its index as the job's port. All the jobs point at the same
    // image array, which lives in this function and so lasts until run_one_round returns.
    for (std::size_t i = 0; i < ports.size(); ++i)
        jobs.push_back({static_cast<int>(i), "", image, link_image_length(image)});
    return run_one_round("verify", r, ports, jobs, s, files, recording, image);
}

}  // namespace

void setup_verify_command(CLI::App& sub, int& status) {
    // The options are on the heap and shared with the callback because CLI11 fills them and calls
    // back during parsing, after this function has returned.
    auto r = std::make_shared<verify_options>();
    r->command = &sub;
    add_file_and_ports(sub, r->file, "the data file to compare with ('-' standard input)",
                       r->ports);
    add_radio_options(sub, *r);
    sub.footer(radio_footer(
        "Exit status: 0 every radio holds the file, 1 a radio differs or failed, 2 usage or "
        "file trouble, 130 cancelled (143 and 129 for SIGTERM and SIGHUP)."));
    cli_example(sub, "qor verify radio.rad --port COM1");
    sub.callback([&status, r] { status = run_verify(*r); });
}
