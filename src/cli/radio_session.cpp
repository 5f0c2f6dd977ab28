/*
 * Carries a radio command from its typed options to its exit status. Port names become devices,
 * the files are checked and then opened, and session_settings hands the open log and trace to the
 * round, so it must come after open_session_files. The prompts share read_answer, which waits on
 * the terminal and on the cancel signal together. run_one_round joins the later steps: prompt,
 * job, round, JSON lines, trace and status. Messages are told where a step fails, and callers only
 * pass the status on.
 */
#include "cli/radio_session.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>

#include "cli/cli.h"
#include "cli/cli_io.h"
#include "cli/cli_json.h"
#include "cli/radio_backup.h"
#include "cli/radio_dry_run.h"
#include "fleet/radio_signals.h"
#include "platform/directory.h"
#include "platform/serial_port.h"

namespace {

// Two names for one device: the same character device, or the same file
// once links are followed.
bool same_device(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    // stat follows links, so a by-id link and the /dev/ttyUSB0 it points to compare as one.
    if (stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0) {
        // Two device nodes can have different inodes and still reach one device, so character
        // devices are compared by device number.
        if (S_ISCHR(sa.st_mode) && S_ISCHR(sb.st_mode)) return sa.st_rdev == sb.st_rdev;
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    }
    // When either path cannot be examined, only equal spelling counts as the same.
    return a == b;
}

// One line from the terminal, watching for a cancel. 1 read, 0 end of
// input, -1 cancelled.
int read_answer(std::string& line) {
    line.clear();
    for (;;) {
        // Without a cancel descriptor (a negative one) only standard input is polled.
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {radio_cancel_fd(), POLLIN, 0}};
        const int n = poll(fds, fds[1].fd >= 0 ? 2 : 1, -1);
        // Looked at before the result of poll, because a signal can also end poll with EINTR, and
        // the loop would then wait again.
        if (radio_cancel_requested()) return -1;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return 0;
        char c = 0;
        // One byte at a time, so nothing after the newline is taken from the next prompt's answer.
        const ssize_t got = read(STDIN_FILENO, &c, 1);
        if (got < 0 && errno == EINTR) continue;
        // Text cut off by the end of input still counts as a line: "q" without a newline gives 1,
        // nothing at all gives 0.
        if (got <= 0) return line.empty() ? 0 : 1;
        if (c == '\n') return 1;
        line.push_back(c);
    }
}

// Writes the trace, which holds what the round did and so only once every
// radio is done, and gives the command's status.
int round_status(const std::vector<fleet_outcome>& outcomes, session_files& files) {
    // Saved before the cancel check, so a cancelled round still leaves its trace.
    const int trace_status = save_trace(files);
    if (radio_cancel_requested()) return radio_cancel_status();
    bool file_trouble = trace_status != cli_ok, failed = false;
    for (const fleet_outcome& o : outcomes) {
        file_trouble = file_trouble || fleet_file_trouble(o);
        failed = failed || !fleet_success(o.result);
    }
    // File trouble outranks a failed radio: with one of each, the status is cli_trouble, not
    // cli_negative.
    if (file_trouble) return cli_trouble;
    return failed ? cli_negative : cli_ok;
}

}  // namespace

int resolve_ports(const std::string& command, const std::vector<std::string>& names,
                  std::vector<fleet_port>& ports) {
    ports.clear();
    for (const std::string& name : names) {
        const char* device = serial_resolve_port(name.c_str());
        if (!device || !*device) {
            cli_error(command, "--port " + name +
                                   ": not a port; name COM1 to COM4, a device path such as "
                                   "/dev/ttyUSB0, or a device in this directory");
            return cli_trouble;
        }
        // The device itself, so the log names it whatever link led to it.
        char real[PATH_MAX];
        // When the path cannot be resolved, the device keeps the name it had.
        if (realpath(device, real)) device = real;
        // Compared with the ports already accepted, so the message can name the earlier --port; on
        // a refusal ports holds only those before it.
        for (const fleet_port& p : ports)
            if (same_device(p.device, device)) {
                cli_error(command, "--port " + name + ": the same device as --port " + p.name +
                                       " (" + p.device + ")");
                return cli_trouble;
            }
        ports.push_back({name, device});
    }
    return cli_ok;
}

int confirm_start(const std::string& command, bool yes) {
    if (yes) return cli_ok;
    if (!isatty(STDIN_FILENO)) {
        cli_error(command,
                  "standard input is not a terminal, so nobody can be asked to put the radios "
                  "in programming mode; give --yes to start without asking");
        return cli_trouble;
    }
    std::fputs("Put the radios in programming mode and press Enter ", stderr);
    std::fflush(stderr);
    std::string line;
    const int got = read_answer(line);
    // Whatever was typed before Enter is ignored; only a finished line matters.
    if (got == 1) return cli_ok;
    std::fputs("\n", stderr);
    cli_error(command, "cancelled; no port was opened");
    // A signal and the end of input both land here but give different statuses.
    return radio_cancel_requested() ? radio_cancel_status() : static_cast<int>(cli_cancelled);
}

int check_reenter(const std::string& command, bool reenter) {
    if (!reenter || isatty(STDIN_FILENO)) return cli_ok;
    cli_error(command,
              "--reenter: standard input is not a terminal, so nobody can be asked to put the "
              "radios in programming mode again; --yes does not answer that");
    return cli_trouble;
}

bool confirm_reentry() {
    std::fputs("Put the radios in programming mode again for the read-back and press Enter ",
               stderr);
    std::fflush(stderr);
    std::string line;
    const int got = read_answer(line);
    // No Enter was echoed, so the cursor is moved off the prompt's line.
    if (got != 1) std::fputs("\n", stderr);
    return got == 1;
}

bool confirm_next_round() {
    // Nobody can connect more radios without a terminal, so the command stops after this round.
    if (!isatty(STDIN_FILENO)) return false;
    std::fputs("Connect the next radios and press Enter, q to stop ", stderr);
    std::fflush(stderr);
    std::string line;
    const int got = read_answer(line);
    if (got != 1) std::fputs("\n", stderr);
    // Only a bare q or Q stops; an empty line or other text goes on.
    return got == 1 && line != "q" && line != "Q";
}

radio_progress::mode progress_mode() {
    if (cli_verbosity == 0) return radio_progress::mode::quiet;
    return isatty(STDERR_FILENO) ? radio_progress::mode::table : radio_progress::mode::plain;
}

int check_session_files(const radio_options& r, const std::vector<fleet_port>& ports,
                        const std::vector<cli_file>& inputs, cli_output* output,
                        const std::string& backup_dir, session_files& files) {
    files.log_path = r.log_path;
    files.trace_path = r.trace_path;
    files.backup_dir = backup_dir;
    files.dry_run = r.dry_run;
    // A log grows line by line in its file; '-' would name a file of that
    // name, not standard output.
    if (files.log_path == "-") {
        cli_error("--log", "names the file the log is appended to; '-' is not one");
        return cli_trouble;
    }
    // Nothing but the radio's records goes to a port.
    std::vector<cli_file> given = inputs;
    for (const fleet_port& p : ports)
        given.push_back({"--port", p.device, "the device of --port " + p.name});
    files.log_output =
        std::make_unique<cli_output>("--log", r.log_path, "the log", cli_output_way::append);
    files.trace_output = std::make_unique<cli_output>("--trace", r.trace_path, "the trace");
    std::vector<cli_output*> outputs;
    // Still owned by the caller, unlike the log and trace outputs, which files keeps for later.
    if (output) outputs.push_back(output);
    outputs.push_back(files.trace_output.get());
    outputs.push_back(files.log_output.get());
    if (cli_check_files(given, outputs) != cli_ok) return cli_trouble;
    if (!files.backup_dir.empty() &&
        check_backup_dir(files.backup_dir) == backup_dir_state::refused)
        return cli_trouble;
    return cli_ok;
}

int open_session_files(session_files& files) {
    // Made in a dry run too, and held in memory until save_trace writes it.
    if (!files.trace_path.empty())
        files.trace = std::make_unique<radio_trace>(log_time_now(), trace_clock_us());
    // A dry run leaves the log as it is, not even made.
    if (!files.log_path.empty() && files.dry_run) {
        if (check_log_appendable(files.log_path) != cli_ok) return cli_trouble;
    } else if (!files.log_path.empty()) {
        if (const int err = files.log.open(files.log_path); err != 0) {
            cli_error(files.log_path, text_format("cannot open the log: %s", std::strerror(err)));
            return cli_trouble;
        }
    }
    return cli_ok;
}

fleet_settings session_settings(const std::string& command, const std::string& file,
                                session_files& files) {
    fleet_settings s;
    s.command = command;
    s.file = file;
    // The settings borrow the log and trace from files, which must therefore outlive the round. A
    // dry run never opens the log, so its pointer is null there.
    s.log = files.log.is_open() ? &files.log : nullptr;
    s.trace = files.trace.get();
    s.progress = progress_mode();
    s.notices = cli_verbosity > 0;
    return s;
}

int save_trace(session_files& files) {
    // No trace was asked for, which is not a failure.
    if (!files.trace || !files.trace_output) return cli_ok;
    return files.trace_output->write(files.trace->text());
}

int load_radio_image(const std::string& path, unsigned char (&image)[e2_size]) {
    if (const int status = cli_read_image(path, image); status != cli_ok) return status;
    bool refused = false;
    // Goes through every reason before refusing, so the person sees them all at once.
    for (const std::string& why : data_file_refusals(image)) {
        cli_error(cli_file_name(path), why);
        refused = true;
    }
    return refused ? cli_negative : cli_ok;
}

int run_one_round(const std::string& command, const radio_options& r,
                  const std::vector<fleet_port>& ports, const std::vector<fleet_job>& jobs,
                  fleet_settings settings, session_files& files, radio_recording& recording,
                  const unsigned char* template_image) {
    // Returns before the prompt and before begin, so a dry run neither asks nor makes a job.
    if (r.dry_run) return dry_run_round(ports, jobs, settings);
    if (const int status = confirm_start(command, r.yes); status != cli_ok) return status;
    // After the prompt, so a cancelled start leaves no job in the register; a failure here stops
    // the run before the round starts.
    if (recording.begin(command, template_image) != cli_ok) return cli_trouble;
    // settings is this function's own copy, so the hook does not reach the caller's.
    recording.attach(settings);
    const std::vector<fleet_outcome> outcomes = run_fleet_round(ports, jobs, settings);
    // Ended before the JSON lines and the trace are written, so trouble with those cannot leave
    // the job open.
    const int recorded = recording.end();
    const int json = write_json_lines(r.json, outcomes);
    const int status = with_json_lines(round_status(outcomes, files), json);
    // A register trouble replaces cli_ok or cli_negative by being the larger number, so this rests
    // on the order of the status values. A cancel or file trouble is kept as it is.
    return status == cli_ok || status == cli_negative ? std::max(status, recorded) : status;
}
