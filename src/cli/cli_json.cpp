#include "cli/cli_json.h"

#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "cli/cli.h"
#include "cli/cli_io.h"
#include "cli/cli_outputs.h"
#include "fleet/radio_log.h"

namespace {

// True when writing to the name writes to standard output: "-", or the very
// file or pipe standard output is (/dev/stdout, or the file it was sent to).
// A device such as /dev/null or a terminal takes both without harm.
bool writes_standard_output(const std::string& name) {
    if (name == "-") return true;
    struct stat named {
    }, out{};
    if (name.empty() || stat(name.c_str(), &named) != 0 || fstat(STDOUT_FILENO, &out) != 0)
        return false;
    return named.st_dev == out.st_dev && named.st_ino == out.st_ino && !S_ISCHR(out.st_mode);
}

}  // namespace

int check_json_output(const std::string& command, const radio_options& r,
                      const std::string& output) {
    if (!r.json) return cli_ok;
    // A dry run's plan is a table for the person; a script gets nothing
    // from it that it could parse.
    if (r.dry_run) {
        cli_error(command, "--json and --dry-run: a dry run prints its plan as a table; give one "
                           "of them");
        return cli_trouble;
    }
    const std::pair<const char*, std::string> others[] = {
        {"--trace", r.trace_path}, {"--log", r.log_path}, {"-o", output}};
    for (const auto& [option, name] : others) {
        if (!writes_standard_output(name)) continue;
        const std::string other = std::string(option) + " " + name;
        cli_error(command, "--json and " + other +
                               " would both write standard output; name another file for " +
                               option);
        return cli_trouble;
    }
    return cli_ok;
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
