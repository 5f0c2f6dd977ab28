/*
 * Rehearses a round without sending anything. dry_run_round first has dry_run_ports open and
 * release the port of each job, then prints the table from dry_run_plan and a closing note. A job
 * refers to its port by index into the ports vector, so both vectors must come from the same
 * round. A port that cannot be had does not suppress the plan, but a cancel does.
 */
#include "cli/radio_dry_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "cli/cli.h"
#include "cli/cli_io.h"
#include "fleet/radio_progress.h"
#include "fleet/radio_signals.h"
#include "fleet/radio_units.h"
#include "link/link_core.h"
#include "platform/directory.h"
#include "platform/serial_lock.h"

namespace {

// The serial lock code reports through a plain function; this one passes its text on as a warning
// tied to no name.
void lock_notice(const char* text) {
    cli_warning("", text);
}

std::string or_dash(const std::string& s) {
    return s.empty() ? "-" : s;
}

// Columns two spaces apart, each as wide as its widest cell; the last one
// as it comes.
std::string table_text(const std::vector<std::vector<std::string>>& rows) {
    std::vector<std::size_t> width;
    for (const auto& row : rows)
        for (std::size_t c = 0; c < row.size(); ++c) {
            // The width list grows as longer rows turn up, so rows need not have the same number
            // of cells.
            if (width.size() <= c) width.push_back(0);
            width[c] = std::max(width[c], row[c].size());
        }
    std::string text;
    for (const auto& row : rows) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            text += row[c];
            if (c + 1 < row.size()) text += std::string(width[c] - row[c].size() + 2, ' ');
        }
        text += "\n";
    }
    return text;
}

}  // namespace

int check_log_appendable(const std::string& path) {
    int err = 0;
    // Without O_CREAT a missing log is not made, and without O_TRUNC an existing one is not
    // emptied. O_NONBLOCK keeps the open from waiting when the path is a pipe with no reader.
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0) {
        close(fd);
    } else if (errno != ENOENT) {
        err = errno;
    } else if (access(directory_of(path).c_str(), W_OK | X_OK) != 0) {
        // Reached only when the log does not exist yet: its directory must then allow a new file.
        err = errno;
    }
    if (err == 0) return cli_ok;
    cli_error(path, text_format("cannot open the log: %s", std::strerror(err)));
    return cli_trouble;
}

// Adds up the phases the settings call for, each counted from zero bytes done. Only the write
// phase depends on the job's own length; the others are timed over the whole e2_size.
double job_time_ms(const fleet_job& job, const fleet_settings& settings) {
    radio_pacing pacing;
    pacing.pace_ms = settings.pace_ms;
    double ms = 0;
    // A write sends its image's records and the end command twice; a read
    // takes the radio's whole memory.
    for (radio_phase p : fleet_phases(settings))
        ms += phase_ms_left(p, 0, p == radio_phase::write ? job.length + 2 : e2_size, pacing);
    return ms;
}

std::string dry_run_plan(const std::vector<fleet_port>& ports, const std::vector<fleet_job>& jobs,
                         const fleet_settings& settings) {
    std::string phases;
    // The phases come from the settings alone, so the text is built once and repeated in each row.
    for (radio_phase p : fleet_phases(settings))
        phases += (phases.empty() ? "" : ",") + std::string(radio_phase_name(p));
    std::vector<std::vector<std::string>> rows{
        {"PORT", "DEVICE", "UNIT", "PHASES", "BYTES", "TIME", "LTR IDS"}};
    for (const fleet_job& job : jobs) {
        const fleet_port& port = ports[static_cast<std::size_t>(job.port)];
        const int bytes = settings.read ? e2_size : job.length;
        // A read has no image to take IDs from, and a job may carry none; both give "" and so a
        // dash in the table.
        const std::string ids = settings.read || !job.image ? "" : image_ltr_ids(job.image);
        rows.push_back({port.name, port.device, or_dash(job.unit), phases, std::to_string(bytes),
                        format_duration(job_time_ms(job, settings)), or_dash(ids)});
    }
    return table_text(rows);
}

int dry_run_ports(const std::vector<fleet_port>& ports, const std::vector<fleet_job>& jobs,
                  int& failed) {
    // The notice is set for the whole loop and taken back below. There is no return in between, so
    // it cannot stay set after this function.
    serial_lock_set_notice(lock_notice);
    std::vector<serial_port*> opened;
    failed = 0;
    // All of them held at once, as a round holds them, then let go.
    for (const fleet_job& job : jobs) {
        // Leaves the loop instead of returning, so the ports opened so far are still closed below.
        if (radio_cancel_requested()) break;
        const fleet_port& port = ports[static_cast<std::size_t>(job.port)];
        link_open_info info;
        serial_port* p = link_open(port.device.c_str(), 0, &info);
        if (p) {
            opened.push_back(p);
            continue;
        }
        const std::string why = link_open_failure(port.device.c_str(), info);
        // When the failure text already begins with the port's name, the name is passed empty so
        // that it is not told twice.
        cli_error(why.compare(0, port.name.size(), port.name) == 0 ? "" : port.name, why);
        ++failed;
    }
    for (serial_port* p : opened) serial_close(p);
    serial_lock_set_notice(nullptr);
    // Asked again after closing, so a cancel outranks any failed port in the status.
    if (radio_cancel_requested()) return radio_cancel_status();
    return failed > 0 ? cli_negative : cli_ok;
}

int dry_run_round(const std::vector<fleet_port>& ports, const std::vector<fleet_job>& jobs,
                  const fleet_settings& settings) {
    int failed = 0;
    const int status = dry_run_ports(ports, jobs, failed);
    // A cancel status ends here, before any plan is printed. cli_negative goes on, so the plan
    // still shows when some ports failed, and is returned at the end.
    if (status != cli_ok && status != cli_negative) return status;
    if (cli_write_output("-", dry_run_plan(ports, jobs, settings)) != cli_ok) return cli_trouble;
    const int count = static_cast<int>(jobs.size());
    // With 3 jobs and 2 failures this gives "2 of 3 ports cannot be had"; with 1 job and none, "1
    // port ready".
    std::string said =
        failed == 0 ? text_format("%d port%s ready", count, count == 1 ? "" : "s")
                    : text_format("%d of %d port%s cannot be had", failed, count, count == 1 ? "" : "s");
    // The pace is mentioned only for a round that writes.
    if (settings.write && !settings.read)
        said += text_format(", times at a pace of %d ms", settings.pace_ms);
    cli_note(settings.command, "dry run: " + said + "; nothing was sent");
    return status;
}
