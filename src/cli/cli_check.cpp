// `qor check`: whether data files are files this radio can take, and what
// they hold. The files are only read.
#include <CLI/CLI.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/cli_file_options.h"
#include "cli/cli_io.h"
#include "cli/file_texts.h"
#include "files/data_file_check.h"

namespace {

struct check_options {
    std::vector<std::string> files;
    bool json = false;
};

// The worse of two statuses: trouble over a no over done.
int worse(int a, int b) {
    // The larger number wins because cli_ok, cli_negative and cli_trouble are 0, 1 and 2 in order
    // of gravity: worse(1, 0) is 1 and worse(1, 2) is 2. A new status would have to keep that
    // order.
    return a > b ? a : b;
}

// Checks one file: its line, or with json its object added to the list.
int check_one(const std::string& path, std::string& out, nlohmann::ordered_json* json) {
    const std::string name = cli_file_name(path);
    std::string bytes;
    std::size_t size = 0;
    // An unreadable file still gets its line or its object, so the output accounts for it, and
    // run_check goes on to the next file.
    if (!cli_read_data_file(path, bytes, size)) {
        if (json)
            json->push_back(unreadable_json(name, cli_last_error()));
        else
            out += name + ": unreadable\n";
        return cli_trouble;
    }
    const data_file_findings f = cli_check_data_file(bytes, size);
    for (const std::string& why : f.refusals) cli_error(name, why);
    if (!f.save_back.empty()) cli_warning(name, f.save_back);
    if (json)
        json->push_back(check_json(name, f));
    else
        out += check_line(name, f);
    // Only refusals make the answer no. A file that merely cannot be saved back has had its
    // warning and still counts as cli_ok.
    return f.refusals.empty() ? cli_ok : cli_negative;
}

int run_check(const check_options& o) {
    std::vector<cli_file> inputs;
    for (const std::string& path : o.files) inputs.push_back({"FILE", path, "a data file"});
    // The whole list is checked before a file is read, so a bad argument ends the command with no
    // verdict printed.
    if (cli_check_files(inputs, {}) != cli_ok) return cli_trouble;
    int status = cli_ok;
    // With --json one document, written once every file is checked.
    nlohmann::ordered_json verdicts = nlohmann::ordered_json::array();
    for (const std::string& path : o.files) {
        std::string line;
        // The status can only climb: files that are ok, bad, then ok again take it through 0, 1
        // and 1.
        status = worse(status, check_one(path, line, o.json ? &verdicts : nullptr));
        // Each line goes out as soon as its file is checked; once the output fails, the remaining
        // files are not looked at.
        if (!o.json && cli_write_output("-", line) != cli_ok) return cli_trouble;
    }
    if (o.json) {
        nlohmann::ordered_json document;
        document["files"] = verdicts;
        if (cli_write_output("-", json_document(document)) != cli_ok) return cli_trouble;
    }
    return status;
}

}  // namespace

void setup_check_command(CLI::App& sub, int& status) {
    auto o = std::make_shared<check_options>();
    add_data_file_argument(sub, "FILE", o->files, "data files ('-' standard input)");
    sub.add_flag("--json", o->json,
                 "one JSON document on standard output instead of the lines (formats.md)");
    sub.footer(
        "One line per file on standard output, the reasons on standard error:\n"
        "  NAME: ok, N channels (N conventional, N trunked), N systems, N of 2048 bytes\n"
        "  NAME: warning, ... (loads, but cannot be saved back as it stands)\n"
        "  NAME: bad | NAME: unreadable\n"
        "With --json: {\"files\": [{\"file\", \"verdict\", \"reasons\", counts...}]}.\n"
        "Exit status: 0 every file ok or warning, 1 one is bad, 2 one is unreadable.");
    cli_example(sub, "qor check *.rad | grep -v ': ok'");
    // The callback runs after this setup has returned, so it holds a share of the options the
    // parser fills. status is held by reference and must outlive the parse.
    sub.callback([o, &status] { status = run_check(*o); });
}
