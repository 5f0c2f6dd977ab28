// Commands on data files: the report, the dump, the check and the
// comparison. None of them writes anything but the output it was asked
// for: no dump file is left behind, and an input is never touched.
#include <CLI/CLI.hpp>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/cli_io.h"
#include "cli/file_texts.h"
#include "encoding/eeprom_dump.h"
#include "files/config_report.h"
#include "files/data_file_check.h"

namespace {

// What a command was given, kept alive with the parser.
struct file_arguments {
    std::string file;
    // Empty until -o is parsed; output_of takes empty as standard output.
    std::string output;
};

// The parser keeps references to both strings and fills them after the setup has returned, so args
// must not be a local of the setup function.
void add_file_and_output(CLI::App& sub, file_arguments& args, const char* output_help) {
    cli_names_file(sub.add_option("FILE", args.file, "the data file ('-' standard input)"))
        ->required()
        ->type_name("");
    // Not required, unlike FILE. Since cli_names_file refuses an empty name, an empty args.output
    // means that the option was left out.
    cli_names_file(sub.add_option("-o,--output", args.output, output_help))->type_name("OUT");
}

// The output of report or dump: OUT, or standard output when none is named.
std::unique_ptr<cli_output> output_of(const file_arguments& args, const char* role) {
    // There is no option to name in this case, hence the empty first argument; "-" stands for
    // standard output.
    if (args.output.empty()) return std::make_unique<cli_output>("", "-", role);
    return std::make_unique<cli_output>("-o", args.output, role);
}

// Input and output go into one call so that they are judged together, before the command reads or
// writes anything. Both run_report and run_dump rely on this coming first.
int check_files(const file_arguments& args, cli_output& out) {
    return cli_check_files({{"FILE", args.file, "the data file"}}, {&out});
}

int run_report(const file_arguments& args) {
    const auto out = output_of(args, "the report");
    if (check_files(args, *out) != cli_ok) return cli_trouble;
    unsigned char image[e2_size];
    // The personality is not handed back here: the load leaves it in state shared with
    // config_report_text, which takes only the text to fill. The report must therefore be made
    // after this load and before another one.
    const int status = cli_load_personality(args.file, image);
    // The load's own status is passed on as it is, not turned into cli_trouble as run_diff does.
    if (status != cli_ok) return status;
    // The very text key 'W' writes for the file.
    std::string text;
    if (!config_report_text(text)) {
        cli_error(cli_file_name(args.file), "the report could not be made");
        return cli_trouble;
    }
    // The text is complete before the first write, so a report that could not be made writes
    // nothing.
    return out->write(text);
}

int run_dump(const file_arguments& args) {
    const auto out = output_of(args, "the dump");
    if (check_files(args, *out) != cli_ok) return cli_trouble;
    unsigned char image[e2_size];
    // Only the bytes are read, with no personality loaded from them, so a file with refusals gets
    // this far and is dumped with warnings.
    const int status = cli_read_image(args.file, image);
    if (status != cli_ok) return status;
    // A file the radio cannot take is dumped all the same: the dump is how
    // its bytes are looked at.
    for (const std::string& why : data_file_refusals(image))
        cli_warning(cli_file_name(args.file), why + "; dumped as it stands");
    return out->write(eeprom_dump_text(image));
}

// The worse of two statuses: trouble over a no over done.
int worse(int a, int b) {
    // Relies on the values in cli_status rising with gravity: done is 0, a no is 1, trouble is 2.
    // So worse(2, 1) stays 2 whatever the order of the files.
    return a > b ? a : b;
}

// Checks one file: its line, or with json its object added to the list.
int check_one(const std::string& path, std::string& out, nlohmann::ordered_json* json) {
    const std::string name = cli_file_name(path);
    std::string bytes;
    std::size_t size = 0;
    // A read that fails is still recorded as a verdict, and the status returned lets run_check
    // carry on with the other files.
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
    // The save_back warning does not count against the file; one refusal or more does.
    return f.refusals.empty() ? cli_ok : cli_negative;
}

struct check_arguments {
    std::vector<std::string> files;
    bool json = false;
};

int run_check(const check_arguments& args) {
    std::vector<cli_file> inputs;
    for (const std::string& path : args.files) inputs.push_back({"FILE", path, "a data file"});
    // A usage error in one name stops the command here, before any file has been judged.
    if (cli_check_files(inputs, {}) != cli_ok) return cli_trouble;
    int status = cli_ok;
    // With --json one document, written once every file is checked.
    nlohmann::ordered_json verdicts = nlohmann::ordered_json::array();
    for (const std::string& path : args.files) {
        std::string line;
        // An earlier failure is never lost: with a bad file, an unreadable one and a good one, the
        // status goes 1, 2, 2.
        status = worse(status, check_one(path, line, args.json ? &verdicts : nullptr));
        // Lines are written file by file, so a long run shows its progress; if the output fails,
        // the rest of the files are skipped. With --json, line is empty and nothing is written
        // until the loop ends.
        if (!args.json && cli_write_output("-", line) != cli_ok) return cli_trouble;
    }
    if (args.json) {
        nlohmann::ordered_json document;
        document["files"] = verdicts;
        if (cli_write_output("-", json_document(document)) != cli_ok) return cli_trouble;
    }
    // Reached only when the output was written, so this is the verdict on the files alone.
    return status;
}

struct diff_arguments {
    std::string a, b;
    bool bytes = false;
    bool json = false;
};

// A file of the comparison, loaded and held apart; false when it cannot
// be compared (told).
bool load_for_diff(const std::string& path, unsigned char (&image)[e2_size],
                   personality_copy& copy) {
    if (cli_load_personality(path, image) != cli_ok) return false;
    personality_save(copy);
    return true;
}

int run_diff(const diff_arguments& args) {
    if (cli_check_files(
            {{"A", args.a, "the first data file"}, {"B", args.b, "the second data file"}}, {}) !=
        cli_ok)
        return cli_trouble;
    unsigned char image_a[e2_size], image_b[e2_size];
    // Two personalities are big; they live on the heap.
    auto a = std::make_unique<personality_copy>();
    auto b = std::make_unique<personality_copy>();
    // Both files are tried before giving up, so one run can tell what is wrong with each.
    const bool loaded_a = load_for_diff(args.a, image_a, *a);
    const bool loaded_b = load_for_diff(args.b, image_b, *b);
    // Whatever the load's status was, the answer is 2 here, because 1 is kept for files that were
    // compared and differ.
    if (!loaded_a || !loaded_b) return cli_trouble;
    if (args.json) {
        const nlohmann::ordered_json j = diff_json(cli_file_name(args.a), image_a, *a,
                                                   cli_file_name(args.b), image_b, *b, args.bytes);
        if (cli_write_output("-", json_document(j)) != cli_ok) return cli_trouble;
        // The document is written whether or not the files differ, so the status is taken from its
        // "same" field and not from an empty text.
        return j["same"].get<bool>() ? cli_ok : cli_negative;
    }
    const std::string text = diff_text(image_a, *a, image_b, *b, args.bytes);
    // No text means no difference: nothing is printed and the status is 0.
    if (text.empty()) return cli_ok;
    // The status is 1 only if the differences were also written; a failed write turns it into 2.
    return cli_write_output("-", text) == cli_ok ? cli_negative : cli_trouble;
}

}  // namespace

void setup_report_command(CLI::App& sub, int& status) {
    auto args = std::make_shared<file_arguments>();
    add_file_and_output(sub, *args, "write the report to OUT ('-' standard output, the default)");
    cli_example(sub, "qor report radio.rad -o radio.txt");
    // args is copied into the callback, and that share keeps the strings alive until the command
    // runs. status is only referred to, so the caller's variable must still exist then.
    sub.callback([args, &status] { status = run_report(*args); });
}

void setup_dump_command(CLI::App& sub, int& status) {
    auto args = std::make_shared<file_arguments>();
    add_file_and_output(sub, *args, "write the dump to OUT ('-' standard output, the default)");
    cli_example(sub, "qor dump radio.rad | grep ' FF' | wc -l");
    sub.callback([args, &status] { status = run_dump(*args); });
}

void setup_check_command(CLI::App& sub, int& status) {
    auto args = std::make_shared<check_arguments>();
    // Bound to a vector, so one FILE argument takes as many names as the shell expands from *.rad,
    // and required asks for at least one.
    cli_names_file(sub.add_option("FILE", args->files, "data files ('-' standard input)"))
        ->required()
        ->type_name("");
    sub.add_flag("--json", args->json,
                 "one JSON document on standard output instead of the lines (formats.md)");
    sub.footer(
        "One line per file on standard output, the reasons on standard error:\n"
        "  NAME: ok, N channels (N conventional, N trunked), N systems, N of 2048 bytes\n"
        "  NAME: warning, ... (loads, but cannot be saved back as it stands)\n"
        "  NAME: bad | NAME: unreadable\n"
        "With --json: {\"files\": [{\"file\", \"verdict\", \"reasons\", counts...}]}.\n"
        "Exit status: 0 every file ok or warning, 1 one is bad, 2 one is unreadable.");
    cli_example(sub, "qor check *.rad | grep -v ': ok'");
    sub.callback([args, &status] { status = run_check(*args); });
}

void setup_diff_command(CLI::App& sub, int& status) {
    auto args = std::make_shared<diff_arguments>();
    // A and B are positional and are filled in the order they are added here, so swapping the two
    // calls would swap the sides of the comparison.
    cli_names_file(sub.add_option("A", args->a, "the first data file ('-' standard input)"))
        ->required()
        ->type_name("");
    cli_names_file(sub.add_option("B", args->b, "the second data file ('-' standard input)"))
        ->required()
        ->type_name("");
    sub.add_flag("--bytes", args->bytes,
                 "list every differing byte: address, both values, meaning");
    sub.add_flag("--json", args->json,
                 "one JSON document on standard output, written whether or not they differ "
                 "(formats.md)");
    sub.footer(
        "Exit status: 0 the same image (nothing printed; with --json the document says "
        "\"same\": true), 1 they differ, 2 a file that is no "
        "data file this radio can take, or cannot be read.");
    cli_example(sub, "qor diff old.rad new.rad --bytes");
    // The status left here is the comparison's answer as well as its success: 0 the same, 1
    // different, 2 trouble.
    sub.callback([args, &status] { status = run_diff(*args); });
}
