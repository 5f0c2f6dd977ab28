// What the radio commands share before and after their radios run: the
// ports named on the command line, the one prompt (or its refusal without
// a terminal), the log and the trace, and how progress is shown.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/cli_io.h"
#include "cli/cli_radio_options.h"
#include "cli/radio_record.h"
#include "fleet/radio_fleet.h"
#include "fleet/radio_log.h"
#include "fleet/radio_progress.h"
#include "fleet/radio_trace.h"

// Resolves each name (COM1..COM4 through the QOR_COMn mapping, or a device
// path) into ports. cli_ok, or cli_trouble with the message told: a name
// that is neither, or two names for one device.
int resolve_ports(const std::string& command, const std::vector<std::string>& names,
                  std::vector<fleet_port>& ports);

// Before any port opens: with yes, nothing; on a terminal, the prompt and
// Enter; without a terminal, a refusal. cli_ok, cli_trouble (no terminal,
// told) or the cancel status (Ctrl-C or end of input at the prompt).
int confirm_start(const std::string& command, bool yes);

// --reenter: refused (cli_trouble, told) without a terminal on standard
// input, since nobody could say the radios are in programming mode again;
// --yes answers only the prompt at the start. cli_ok otherwise.
int check_reenter(const std::string& command, bool reenter);

// After a round's writes, before its read-backs (--reenter): true once the
// person pressed Enter, false for the end of input or a cancel.
bool confirm_reentry();

// After a round, while units remain: true when the person pressed Enter,
// false for q, the end of input or a cancel.
bool confirm_next_round();

// How progress shows: nothing with -q, a table on a terminal, plain lines
// otherwise.
radio_progress::mode progress_mode();

// The files a radio command writes besides its radios.
struct session_files {
    std::string log_path;
    std::string trace_path;
    std::string backup_dir;
    bool dry_run = false;  // the log is checked, not opened
    std::unique_ptr<cli_output> log_output;
    std::unique_ptr<cli_output> trace_output;
    radio_log log;
    std::unique_ptr<radio_trace> trace;
};

// Checks a request's files before anything is opened or read: its inputs
// (the data file, the units; given as cli_check_files takes them), the
// ports, its log and trace and the command's own output (the read's data
// file, or null), as cli_check_files checks them, and the backup
// directory when not empty (a directory that can be written). cli_ok, or
// cli_trouble with the message told.
int check_session_files(const radio_options& r, const std::vector<fleet_port>& ports,
                        const std::vector<cli_file>& inputs, cli_output* output,
                        const std::string& backup_dir, session_files& files);

// Opens the checked files, still before any port opens: the log for
// appending, the trace in memory. cli_ok, or cli_trouble with the message
// told.
int open_session_files(session_files& files);

// The settings every round of a command starts from: its name and data file
// for the log and the messages, the session's log and trace, and how
// progress shows.
fleet_settings session_settings(const std::string& command, const std::string& file,
                                session_files& files);

// Writes the trace, if one was asked for. cli_ok or cli_trouble (told).
int save_trace(session_files& files);

// A command of one round (verify, read) from its checked and opened files
// and its opened register on: the dry run of the round, or the prompt, the
// job begun in the register, the round (each phase recorded), each radio's
// --json line, the trace and the job ended. The status: the cancel status,
// cli_trouble when a file or the register went wrong, cli_negative when a
// radio failed, otherwise cli_ok (a dry run's and the prompt's own).
// template_image is the image compared with, null for a read.
int run_one_round(const std::string& command, const radio_options& r,
                  const std::vector<fleet_port>& ports, const std::vector<fleet_job>& jobs,
                  fleet_settings settings, session_files& files, radio_recording& recording,
                  const unsigned char* template_image);

// Reads the data file a radio command sends or compares with: exactly 2048
// bytes the radio can take. Only the bytes are wanted, so nothing is
// decoded. cli_ok, cli_negative (not a data file this radio can take: each
// reason told, as `qor check` gives them) or cli_trouble (cannot be read,
// told).
int load_radio_image(const std::string& path, unsigned char (&image)[e2_size]);
