// `qor verify`: each radio read and compared with the data file; `qor
// read`: one radio read into a data file.
#include <unistd.h>

#include "cli/cli.h"
#include "cli/cli_io.h"
#include "cli/cli_json.h"
#include "cli/radio_commands.h"
#include "cli/radio_dry_run.h"
#include "fleet/radio_fleet.h"
#include "cli/radio_session.h"
#include "fleet/radio_signals.h"
#include "link/link_core.h"

namespace {

// Writes the trace, which holds what the round did and so only once every
// radio is done, and gives the command's status.
int finish_round(const std::vector<fleet_outcome>& outcomes, session_files& files) {
    const int trace_status = save_trace(files);
    if (radio_cancel_requested()) return radio_cancel_status();
    bool file_trouble = trace_status != cli_ok, failed = false;
    for (const fleet_outcome& o : outcomes) {
        file_trouble = file_trouble || fleet_file_trouble(o);
        failed = failed || !fleet_success(o.result);
    }
    if (file_trouble) return cli_trouble;
    return failed ? cli_negative : cli_ok;
}

}  // namespace

int run_verify(const verify_request& r) {
    if (check_json_output("verify", r) != cli_ok) return cli_trouble;
    std::vector<fleet_port> ports;
    if (resolve_ports("verify", r.ports, ports) != cli_ok) return cli_trouble;
    session_files files;
    if (check_session_files(r, ports, {{"FILE", r.file, "the data file"}}, nullptr, "", files) !=
        cli_ok)
        return cli_trouble;
    unsigned char image[e2_size];
    if (load_radio_image(r.file, image) != cli_ok) return cli_trouble;
    if (open_session_files(files) != cli_ok) return cli_trouble;

    radio_cancel_guard guard;
    fleet_settings s = session_settings("verify", r.file, files);
    s.write = false;
    std::vector<fleet_job> jobs;
    for (std::size_t i = 0; i < ports.size(); ++i)
        jobs.push_back({static_cast<int>(i), "", image, link_image_length(image)});
    if (r.dry_run) return dry_run_round(ports, jobs, s);
    if (const int status = confirm_start("verify", r.yes); status != cli_ok) return status;
    const std::vector<fleet_outcome> outcomes = run_fleet_round(ports, jobs, s);
    const int json = write_json_lines(r.json, outcomes);
    return with_json_lines(finish_round(outcomes, files), json);
}

int run_read(const read_request& r) {
    if (r.ports.size() != 1) {
        cli_error("read", "one --port: a read fills one data file");
        return cli_trouble;
    }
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
    if (open_session_files(files) != cli_ok) return cli_trouble;

    radio_cancel_guard guard;
    fleet_settings s = session_settings("read", r.output, files);
    s.read = true;  // a read alone: neither write nor verify
    s.write_image = [&output](const unsigned char* image, std::string& thing, std::string& why) {
        return output.write(std::string(reinterpret_cast<const char*>(image), e2_size), thing, why);
    };
    std::vector<fleet_job> jobs{{0, "", nullptr, 0}};
    if (r.dry_run) return dry_run_round(ports, jobs, s);
    if (const int status = confirm_start("read", r.yes); status != cli_ok) return status;
    const std::vector<fleet_outcome> outcomes = run_fleet_round(ports, jobs, s);
    const int json = write_json_lines(r.json, outcomes);
    return with_json_lines(finish_round(outcomes, files), json);
}
