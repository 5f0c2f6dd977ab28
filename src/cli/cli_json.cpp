#include "cli/cli_json.h"

#include "cli/cli.h"
#include "cli/cli_io.h"
#include "cli/cli_outputs.h"
#include "cli/radio_log.h"

int check_json_output(const std::string& command, const radio_request& r,
                      const std::string& output) {
    if (!r.json) return cli_ok;
    const char* other = r.trace_path == "-" ? "--trace -" : output == "-" ? "-o -" : nullptr;
    if (!other) return cli_ok;
    cli_error(command, std::string("--json and ") + other +
                           " would both write standard output; name a file for " + other);
    return cli_trouble;
}

int write_json_lines(bool json, const std::vector<fleet_outcome>& outcomes) {
    if (!json) return cli_ok;
    std::string lines;
    for (const fleet_outcome& o : outcomes) lines += radio_log_line(o.entry);
    return cli_write_output("-", lines);
}

int with_json_lines(int status, int written) {
    if (written == cli_ok || status == cli_trouble || status >= cli_cancelled) return status;
    return cli_trouble;
}
