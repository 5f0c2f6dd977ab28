// `qor export`: a data file written as a channel plan (CSV, with a systems
// CSV, or JSON). The plans' formats and readers live in plans/; this is
// the front end: files, options, messages and exit status.
#include <CLI/CLI.hpp>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cli/cli.h"
#include "cli/cli_io.h"
#include "encoding/eeprom_image.h"
#include "encoding/eeprom_layout.h"
#include "encoding/personality.h"
#include "files/personality_diff.h"
#include "plans/plan_csv.h"
#include "plans/plan_import.h"
#include "plans/plan_json.h"
#include "plans/plan_report.h"

namespace {

struct export_options {
    std::string file;
    std::string format;
    std::string output;
    std::string systems;
};

// The plan is read back as import would read it, into the data file's
// personality as `--base` would give it; a plan that would not give back
// the file byte for byte is worth a warning: the file then holds what no
// plan carries (bytes the radio does not use, values no form takes).
void check_round_trip(const std::string& file, const unsigned char (&image)[e2_size],
                      const personality& loaded, const plan_input& in) {
    personality p = loaded;
    plan_report report;
    plan_output again;
    if (!plan_import(in, report, p, &again)) {
        for (const plan_message& m : plan_messages_in_order(report))
            if (m.severity == plan_severity::error) {
                cli_warning(file, "the plan will not import as it stands (" + m.file + " line " +
                                      std::to_string(m.line) + ": " + m.text + ")");
                break;
            }
        return;
    }
    int differ = 0, first = -1;
    for (int a = 0; a < e2_size; ++a)
        if (again.image[a] != image[a]) {
            if (first < 0) first = a;
            ++differ;
        }
    if (differ != 0)
        cli_warning(file, text_format("the plan gives back a different data file: %d %s, first "
                                      "at 0x%04X (%s)",
                                      differ, differ == 1 ? "byte differs" : "bytes differ", first,
                                      image_address_meaning(image, first).c_str()));
}

// Whether the image's radio-wide settings are the start-up ones, which an
// import without --base gives.
bool default_settings(const unsigned char (&image)[e2_size]) {
    using namespace eeprom_layout;
    personality fresh;
    unsigned char built[e2_size];
    image_build(fresh, built);
    for (const header_byte& h : header_layout)
        if (h.source == header_source::setting && built[h.address] != image[h.address])
            return false;
    return true;
}

int run_export(const export_options& o) {
    const bool json = o.format == "json" || (o.format.empty() && o.output.ends_with(".json"));
    if (json && !o.systems.empty()) {
        cli_error("export", "--systems goes with a CSV plan; a JSON plan holds its systems");
        return cli_trouble;
    }
    // Without -o the plan goes to standard output.
    cli_output plan_output(o.output.empty() ? "" : "-o", o.output.empty() ? "-" : o.output,
                           "the plan");
    cli_output systems_output("--systems", o.systems, "the systems file");
    if (cli_check_files({{"FILE", o.file, "the data file"}}, {&plan_output, &systems_output}) !=
        cli_ok)
        return cli_trouble;
    unsigned char image[e2_size];
    personality p;
    const int loaded = cli_load_personality(o.file, image, p);
    if (loaded != cli_ok) return loaded;

    plan_input in;
    in.file = "plan";
    in.format = json ? plan_format::json : plan_format::csv;
    in.text = json ? plan_json_text(p) : plan_csv_text(p);
    const std::string systems_text = systems_csv_text(p);
    const int systems = used_system_run(p);
    const bool trunked = !json && systems > 0;
    if (trunked) {
        in.with_systems = true;
        in.systems_file = "systems";
        in.systems_text = systems_text;
    }
    if (trunked && o.systems.empty())
        cli_warning(o.file, text_format("its trunked systems (%d) are not in the CSV plan; name a "
                                        "file for them with --systems",
                                        systems));
    if (!json && !default_settings(image))
        cli_note(o.file, "its radio-wide settings are not in a CSV plan; import with --base " +
                             o.file + " to keep them, or export JSON");
    check_round_trip(o.file, image, p, in);

    // Both or neither: the systems that go with a plan never change alone.
    std::vector<std::pair<const cli_output*, std::string>> outputs;
    if (systems_output.named()) outputs.push_back({&systems_output, systems_text});
    outputs.push_back({&plan_output, in.text});
    return cli_write_outputs(outputs);
}

}  // namespace

void setup_export_command(CLI::App& sub, int& status) {
    const auto o = std::make_shared<export_options>();
    cli_names_file(sub.add_option("FILE", o->file, "the data file ('-' standard input)"))
        ->required()
        ->type_name("");
    sub.add_option("--format", o->format,
                   "csv (the default, or json when the output name ends in .json)")
        ->check(CLI::IsMember({"csv", "json"}))
        ->type_name("FORMAT");
    cli_names_file(
        sub.add_option("-o,--output", o->output, "the plan file ('-' or none: standard output)"))
        ->type_name("OUT");
    cli_names_file(sub.add_option("--systems", o->systems, "the systems CSV of a CSV plan"))
        ->type_name("SYS.csv");
    sub.footer(
        "The channels go out in channel order; with --format json the radio-wide\n"
        "settings and the systems go with them. The plan and its systems file change\n"
        "together or not at all. The formats: formats.md.");
    cli_example(sub, "qor export radio.rad -o plan.csv --systems systems.csv");
    sub.callback([o, &status] { status = run_export(*o); });
}
