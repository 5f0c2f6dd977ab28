// --json on the radio commands: each radio's result as a JSON line on
// standard output, the very line the log is given (radio_log_line), so
// the two never disagree.
#pragma once

#include <string>
#include <vector>

#include "cli/cli_radio_options.h"
#include "fleet/radio_fleet.h"

// With --json nothing else may write standard output: a dry run (its plan
// is a table), or a trace, a log or the read's data file (output) named
// "-", /dev/stdout or the file standard output was sent to, is refused,
// naming both. cli_ok, or cli_trouble with the message told.
int check_json_output(const std::string& command, const radio_options& r,
                      const std::string& output = "");

// A round's lines, one per radio, in the order of its ports, when json.
// cli_ok, or cli_trouble when standard output cannot take them (told).
int write_json_lines(bool json, const std::vector<fleet_outcome>& outcomes);

// The command's status once its lines were written (or not): trouble when
// they could not be, unless the command was cancelled.
int with_json_lines(int status, int written);
