// `qor import`: a data file built from a channel plan (CSV, JSON or the
// CHIRP CSV layout). The plans' formats, readers and checks live in
// plans/; this is the front end: files, options, messages and exit status.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <memory>
#include <string>

#include "cli/cli.h"
#include "cli/cli_io.h"
#include "encoding/personality.h"
#include "plans/plan_import.h"
#include "plans/plan_report.h"

namespace {

struct import_options {
    std::string plan;
    std::string format;
    std::string systems;
    std::string base;
    std::string output;
    // What the import takes and whether it writes.
    bool nearest = false;
    bool skip_unfit = false;
    bool dry_run = false;
};

bool is_stream(const std::string& path) {
    return path.empty() || path == "-";
}

// The same warning on many rows is told once with its count unless -v
// asks for each; the notes meant for -v only are told then.
void print_report(const plan_report& report) {
    const bool each = cli_verbosity > 1;
    for (const plan_message& m :
         each ? plan_messages_in_order(report) : plan_messages_summarised(report)) {
        if (m.detail && !each) continue;
        const std::string place = plan_message_place(m);
        switch (m.severity) {
            case plan_severity::error:
                cli_error(place, m.text);
                break;
            case plan_severity::warning:
                cli_warning(place, m.text);
                break;
            case plan_severity::note:
                cli_note(place, m.text);
                break;
        }
    }
}

plan_format format_named(const std::string& name) {
    if (name == "csv") return plan_format::csv;
    if (name == "json") return plan_format::json;
    if (name == "chirp") return plan_format::clone;
    return plan_format::detect;
}

int count_channels(const personality& p, char mode) {
    int n = 0;
    for (int ch = 1; ch <= programmed_channel_run(p); ++ch) n += p.mode_array[ch] == mode ? 1 : 0;
    return n;
}

// The plan and its systems read in, after the checks of the usage; a
// status other than cli_ok when the command must stop.
int read_import_input(const import_options& o, plan_input& in) {
    if (o.output == "-" && !o.dry_run && isatty(STDOUT_FILENO)) {
        cli_error("import", "standard output is a terminal; name the data file with -o FILE.rad");
        return cli_trouble;
    }
    if (o.skip_unfit && !o.format.empty() && o.format != "chirp") {
        cli_error("import", "--skip-unfit goes with the CHIRP layout");
        return cli_trouble;
    }
    in.file = o.plan == "-" ? "<stdin>" : o.plan;
    if (!cli_read_file(o.plan, in.text)) return cli_trouble;
    in.format = format_named(o.format);
    in.nearest = o.nearest;
    in.skip_unfit = o.skip_unfit;
    if (!o.systems.empty()) {
        in.with_systems = true;
        in.systems_file = o.systems == "-" ? "<stdin>" : o.systems;
        if (!cli_read_file(o.systems, in.systems_text)) return cli_trouble;
    }
    // Told once, here: the import takes the form as found.
    if (in.format == plan_format::detect) in.format = detect_plan_format(in.text);
    if (o.skip_unfit && in.format != plan_format::clone) {
        cli_error("import", "--skip-unfit goes with the CHIRP layout");
        return cli_trouble;
    }
    if (in.with_systems && in.format != plan_format::csv) {
        cli_error("import", in.format == plan_format::json
                                ? "--systems goes with a CSV plan; a JSON plan holds its systems"
                                : "--systems goes with a CSV plan; the CHIRP layout has "
                                  "conventional channels only");
        return cli_trouble;
    }
    return cli_ok;
}

int run_import(const import_options& o) {
    cli_output output("-o", o.output, "the data file");
    if (cli_check_files({{"PLAN", o.plan, "the plan"},
                         {"--systems", o.systems, "the systems file"},
                         {"--base", o.base, "the base data file"}},
                        {&output}) != cli_ok)
        return cli_trouble;
    plan_input in;
    const int read = read_import_input(o, in);
    if (read != cli_ok) return read;

    // The start-up personality, or the base file's: the plan replaces its
    // channels and systems and, when it has its own, the radio-wide settings.
    personality p;
    if (!o.base.empty()) {
        unsigned char base[e2_size];
        const int loaded = cli_load_personality(o.base, base, p);
        if (loaded != cli_ok) return loaded;
    }
    plan_report report;
    plan_output out;
    const bool ok = plan_import(in, report, p, &out);
    print_report(report);
    if (!ok) {
        cli_error(in.file, text_format("%d error%s; nothing written", report.errors,
                                       report.errors == 1 ? "" : "s"));
        return cli_negative;
    }
    if (out.had_settings && !o.base.empty())
        cli_warning(in.file, "the plan's own radio-wide settings are used, not those of " + o.base);
    const int trunked = count_channels(p, 'T');
    const std::string summary = text_format("%d channels (%d conventional, %d trunked), %d systems",
                                            programmed_channel_run(p), count_channels(p, 'C'),
                                            trunked, trunked > 0 ? used_system_run(p) : 0);
    // A dry run: every check made, the summary told, nothing written.
    // The output was checked with the inputs, as a real run checks it.
    if (o.dry_run) {
        cli_note(is_stream(o.output) ? "<stdout>" : o.output,
                 summary + "; a dry run, nothing written");
        return cli_ok;
    }
    const int written =
        output.write(std::string(reinterpret_cast<const char*>(out.image), e2_size));
    if (written == cli_ok && cli_verbosity > 1) cli_note(o.output, summary);
    return written;
}

}  // namespace

void setup_import_command(CLI::App& sub, int& status) {
    const auto o = std::make_shared<import_options>();
    cli_names_file(sub.add_option("PLAN", o->plan,
                                  "the plan: CSV, JSON or the CHIRP CSV layout ('-' standard "
                                  "input)"))
        ->required()
        ->type_name("");
    sub.add_option("--format", o->format, "csv, json or chirp (default: told by the content)")
        ->check(CLI::IsMember({"csv", "json", "chirp"}))
        ->type_name("FORMAT");
    cli_names_file(sub.add_option("--systems", o->systems, "the systems CSV of a CSV plan"))
        ->type_name("SYS.csv");
    cli_names_file(sub.add_option("--base", o->base,
                                  "a data file whose radio-wide settings the new one takes "
                                  "(default: the start-up settings)"))
        ->type_name("FILE.rad");
    cli_names_file(sub.add_option("-o,--output", o->output,
                                  "the data file to write ('-' standard output, when it is not a "
                                  "terminal)"))
        ->required()
        ->type_name("OUT.rad");
    // The import's choices of what it takes, and its dry run.
    sub.add_flag("--nearest", o->nearest,
                 "take the nearest frequency the radio makes for one off its grid (a warning "
                 "for each move)");
    sub.add_flag("--skip-unfit", o->skip_unfit,
                 "CHIRP layout: leave out the rows this radio cannot take, each with a warning, "
                 "and take the first 50 that fit");
    sub.add_flag("--dry-run", o->dry_run,
                 "check everything and tell the summary, but write nothing (the status is the "
                 "real run's)");
    sub.footer(
        "Every value goes through the forms' checks; every error is told as\n"
        "FILE:LINE:COLUMN (a CSV field's number, a JSON character's) with the value\n"
        "as the plan writes it, and with any error nothing is written (status 1).\n"
        "A frequency more than 100 Hz from one the radio makes is an error naming\n"
        "the nearest; --nearest takes it. With --skip-unfit a CHIRP row the radio\n"
        "cannot take (outside 350-550 MHz, Duplex off, a tone it cannot do, off\n"
        "the grid, past the 50th that fits) is left out with a warning; with no row\n"
        "that fits, nothing is written (status 1). The same warning on many rows is\n"
        "told once with its count (-v tells each). Columns a plan has no use for\n"
        "(a name, notes) are ignored and named in a note. A file holding a NUL\n"
        "byte is no text and is refused whole.");
    cli_example(sub,
                "qor import plan.csv --systems systems.csv --base radio.rad -o new.rad\n"
                "  qor import --format chirp --skip-unfit export.csv -o new.rad");
    sub.callback([o, &status] { status = run_import(*o); });
}
