// `qor program`: the data file (or each unit's image made from it) written
// into the radio on every port at once, each read back and compared, in
// rounds of ports while units remain.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <memory>

#include "cli/cli.h"
#include "cli/cli_io.h"
#include "cli/cli_json.h"
#include "cli/cli_radio_options.h"
#include "cli/radio_backup.h"
#include "cli/radio_dry_run.h"
#include "cli/radio_record.h"
#include "cli/radio_session.h"
#include "fleet/radio_fleet.h"
#include "fleet/radio_signals.h"
#include "fleet/radio_units.h"
#include "link/link_core.h"

namespace {

struct program_options : radio_options {
    std::string file;
    bool verify = true;
    bool reenter = false;  // ask again after the writes, before the read-backs
    std::string backup_dir;
    int pace_ms = 30;
    bool force = false;
    std::string units_path;
    // --only: the units to program, each value a unit's name or names
    // separated by commas; empty for every unit of the file.
    std::vector<std::string> only;
    std::string fleet;       // the units' fleet in the register; empty: the units file's name
    bool resume = false;     // skip the units the register shows verified with their image
    bool skip_same = false;  // read each radio first; one that holds the image is not written
    const CLI::App* command = nullptr;
};

// Reads and checks every row against the template; every error told.
int load_units(const program_options& r, const unsigned char* image, units_table& table) {
    std::string text;
    if (!cli_read_file(r.units_path, text)) return cli_trouble;
    table = parse_units(r.units_path, text);
    if (table.errors.empty()) check_units_against(table, r.units_path, image, r.file);
    for (const units_message& m : table.errors) cli_error(m.where, m.text);
    return table.errors.empty() ? cli_ok : cli_trouble;
}

// The units --only names, or every unit of the file in its order.
int choose_units(const program_options& r, const units_table& units,
                 std::vector<std::size_t>& chosen) {
    chosen.clear();
    if (r.only.empty()) {
        for (std::size_t u = 0; u < units.units.size(); ++u) chosen.push_back(u);
        return cli_ok;
    }
    std::vector<units_message> errors;
    chosen = select_units(units, r.units_path, r.only, errors);
    for (const units_message& m : errors) cli_error(m.where, m.text);
    return errors.empty() ? cli_ok : cli_trouble;
}

// The fleet the units belong to: --fleet, else the units file's name
// without its extension.
std::string fleet_name(const program_options& r) {
    if (!r.fleet.empty()) return r.fleet;
    const std::string stem = std::filesystem::path(r.units_path).stem().string();
    return stem.empty() ? r.units_path : stem;
}

// Whether the register shows the unit's radio holding image: its latest
// operation that wrote or checked it (a read alone changes nothing) a
// verify that found image there, or a read that found it already held.
int unit_verified(shop_register& reg, const register_unit& unit, const std::string& sha256,
                  bool& verified) {
    verified = false;
    history_filter f;
    f.units = {unit.name};
    f.fleet = unit.fleet;
    std::string why;
    const register_status st = reg.history(
        f,
        [&](const history_entry& e) {
            const bool held = e.result == radio_result_name(radio_result::already_held);
            if (!held && (e.phase == "backup" || e.phase == "read")) return true;
            verified = (held || (e.phase == "verify" &&
                                 e.result == radio_result_name(radio_result::verified))) &&
                       e.image_sha256() == sha256;
            return false;
        },
        why);
    if (st == register_status::ok) return cli_ok;
    cli_error(reg.name(), "cannot be read for --resume: " + why);
    return cli_trouble;
}

// --resume: the chosen units the register shows verified with their own
// image are taken out of chosen and listed.
int resume_units(shop_register* reg, const units_table& units,
                 const std::vector<register_unit>& known, const unsigned char* image,
                 std::vector<std::size_t>& chosen) {
    std::vector<std::size_t> left, skipped;
    for (std::size_t u : chosen) {
        bool verified = false;
        if (reg) {
            unsigned char own[e2_size];
            unit_image(image, units.units[u], own);
            if (unit_verified(*reg, known[u],
                              register_sha256(own, e2_size), verified) != cli_ok)
                return cli_trouble;
        }
        (verified ? skipped : left).push_back(u);
    }
    if (!skipped.empty()) {
        std::string s;
        for (std::size_t u : skipped) s += (s.empty() ? "" : ", ") + units.units[u].name;
        cli_note("program", "--resume: verified already with this image, skipped: " + s);
    }
    chosen = left;
    return cli_ok;
}

// The units of fleet that the register knows and units does not, added
// to settings' fleet units. cli_ok, or cli_trouble told.
int add_register_units(shop_register& reg, const std::string& fleet, const units_table& units,
                       fleet_settings& settings) {
    std::vector<register_unit> known;
    std::string why;
    if (reg.fleet_units(fleet, known, why) != register_status::ok) {
        cli_error(reg.name(), "cannot be read: " + why);
        return cli_trouble;
    }
    for (const register_unit& k : known) {
        bool in_file = false;
        for (const radio_unit& u : units.units) in_file = in_file || u.name == k.name;
        if (!in_file) settings.fleet_units.push_back({k.name, k.ltr_ids});
    }
    return cli_ok;
}

struct tally {
    std::map<std::string, int> results;  // result name: radios
    int attempts = 0;
    int failed = 0;
    bool file_trouble = false;

    void add(const fleet_outcome& o) {
        ++attempts;
        ++results[radio_result_name(o.result)];
        if (!fleet_success(o.result)) ++failed;
        file_trouble = file_trouble || fleet_file_trouble(o);
    }
    std::string text() const {
        std::string s;
        for (const auto& [name, count] : results)
            s += (s.empty() ? "" : ", ") + std::to_string(count) + " " + name;
        return s;
    }
};

std::string unit_list(const units_table& units, const std::vector<std::size_t>& which) {
    std::string s;
    for (std::size_t u : which) s += (s.empty() ? "" : ", ") + units.units[u].name;
    return s;
}

// The next round's ports and units, for the person connecting radios.
void tell_next_round(const std::vector<fleet_port>& ports, const units_table& units,
                     const std::vector<std::size_t>& pending) {
    std::string s;
    for (std::size_t i = 0; i < ports.size() && i < pending.size(); ++i)
        s += (s.empty() ? "" : ", ") + ports[i].name + " unit " + units.units[pending[i]].name;
    cli_note("next", s);
}

struct program_run {
    const program_options& r;
    const std::vector<fleet_port>& ports;
    const unsigned char* image;
    int length;
    const units_table* units;  // null without units
    fleet_settings settings;
    tally t;
    std::vector<std::size_t> pending;  // units not yet programmed, in the order they go
    std::map<std::size_t, int> tries;  // unit: the radios it went to
    int json = cli_ok;                 // whether every round's --json lines were written

    // The next round's jobs: every port, or as many as units remain, each
    // unit's image made into images.
    std::vector<fleet_job> next_jobs(
        std::vector<std::array<unsigned char, e2_size>>& images) const {
        const std::size_t count = units ? std::min(ports.size(), pending.size()) : ports.size();
        images.assign(count, {});
        std::vector<fleet_job> jobs;
        for (std::size_t i = 0; i < count; ++i) {
            fleet_job job{static_cast<int>(i), "", image, length};
            if (units) {
                const radio_unit& u = units->units[pending[i]];
                unit_image(image, u, images[i].data());
                job.unit = u.name;
                job.image = images[i].data();
            }
            jobs.push_back(job);
        }
        return jobs;
    }

    // One round. Units whose radio did not verify stay pending, at the
    // front, for the next round.
    void round() {
        std::vector<std::array<unsigned char, e2_size>> images;
        const std::vector<fleet_job> jobs = next_jobs(images);
        const std::vector<fleet_outcome> outcomes = run_fleet_round(ports, jobs, settings);
        if (write_json_lines(r.json, outcomes) != cli_ok) json = cli_trouble;
        std::vector<std::size_t> still;
        for (std::size_t i = 0; i < outcomes.size(); ++i) {
            t.add(outcomes[i]);
            if (!units) continue;
            ++tries[pending[i]];
            if (!fleet_success(outcomes[i].result)) still.push_back(pending[i]);
        }
        if (units) {
            still.insert(still.end(), pending.begin() + static_cast<long>(jobs.size()),
                         pending.end());
            pending = still;
        }
    }

    void rounds() {
        for (settings.round = 1;; ++settings.round) {
            round();
            if (radio_cancel_requested() || !units || pending.empty() || r.yes) return;
            tell_next_round(ports, *units, pending);
            if (!confirm_next_round()) return;
        }
    }

    // What became of the units, counting each unit once however many
    // radios it took: "8 units verified (1 after a retry)", or "5 of 8
    // units verified" while some are left.
    std::string units_summary(std::size_t chosen) const {
        const std::size_t done = chosen - pending.size();
        int retried = 0;
        for (const auto& [unit, count] : tries)
            if (count > 1 && std::find(pending.begin(), pending.end(), unit) == pending.end())
                ++retried;
        std::string s = pending.empty() ? std::to_string(done)
                                        : std::to_string(done) + " of " + std::to_string(chosen);
        s += chosen == 1 ? " unit " : " units ";
        s += r.verify ? "verified" : "written";
        if (retried > 0) s += " (" + std::to_string(retried) + " after a retry)";
        return s;
    }

    // The dry run of the first round, and what the rounds after it hold.
    int dry_run() const {
        std::vector<std::array<unsigned char, e2_size>> images;
        const std::vector<fleet_job> jobs = next_jobs(images);
        const int status = dry_run_round(ports, jobs, settings);
        if (!r.backup_dir.empty() && check_backup_dir(r.backup_dir) == backup_dir_state::to_make)
            cli_note(r.backup_dir, "dry run: the --backup directory is made when a run starts");
        if (units && jobs.size() < pending.size()) {
            const std::vector<std::size_t> later(pending.begin() + static_cast<long>(jobs.size()),
                                                 pending.end());
            cli_note("program", std::string("dry run: ") +
                                    (r.yes ? "with --yes one round runs; left for later: "
                                           : "units for later rounds: ") +
                                    unit_list(*units, later));
        }
        return status;
    }
};

int run_program(const program_options& r) {
    if (check_json_output("program", r) != cli_ok) return cli_trouble;
    if (check_pace("program", r.pace_ms, r.force) != cli_ok) return cli_trouble;
    if (check_reenter("program", r.reenter) != cli_ok) return cli_trouble;
    std::vector<fleet_port> ports;
    if (resolve_ports("program", r.ports, ports) != cli_ok) return cli_trouble;
    session_files files;
    if (check_session_files(
            r, ports,
            {{"FILE", r.file, "the data file"}, {"--units", r.units_path, "the units file"}},
            nullptr, r.backup_dir, files) != cli_ok)
        return cli_trouble;
    unsigned char image[e2_size];
    if (load_radio_image(r.file, image) != cli_ok) return cli_trouble;
    units_table units;
    const bool with_units = !r.units_path.empty();
    if (with_units && load_units(r, image, units) != cli_ok) return cli_trouble;
    std::vector<std::size_t> chosen;
    if (with_units && choose_units(r, units, chosen) != cli_ok) return cli_trouble;
    radio_recording recording;
    if (recording.open(*r.command, r.dry_run) != cli_ok) return cli_trouble;
    if (r.resume && !recording.reg() && !r.dry_run) {
        cli_error("program", "--resume: asks the shop register, which --no-register turned off");
        return cli_trouble;
    }
    std::vector<register_unit> known;
    for (const radio_unit& u : units.units) {
        unsigned char own[e2_size];
        unit_image(image, u, own);
        known.push_back({fleet_name(r), u.name, image_ltr_ids(own), u.serial});
        recording.add_unit(known.back());
    }
    const std::size_t asked = chosen.size();
    if (r.resume && resume_units(recording.reg(), units, known, image, chosen) != cli_ok)
        return cli_trouble;
    if (with_units && asked > 0 && chosen.empty()) {
        cli_note("program", "--resume: every unit is verified already; nothing to program");
        return cli_ok;
    }
    if (open_session_files(files) != cli_ok) return cli_trouble;

    radio_cancel_guard guard;
    program_run run{r,  ports,  image, link_image_length(image), with_units ? &units : nullptr, {},
                    {}, chosen, {}};
    run.settings = session_settings("program", r.file, files);
    run.settings.backup_dir = r.backup_dir;
    run.settings.verify = r.verify;
    run.settings.pace_ms = r.pace_ms;
    if (r.reenter) run.settings.before_verify = confirm_reentry;
    run.settings.force = r.force;
    for (const radio_unit& u : units.units) {
        unsigned char ids[e2_size];
        unit_image(image, u, ids);
        run.settings.fleet_units.push_back({u.name, image_ltr_ids(ids)});
    }
    // The register's other units of this fleet, so that a radio that
    // holds the IDs of one this file leaves out is named too; the file's
    // own rows stand for a unit in both.
    if (with_units && recording.reg() &&
        add_register_units(*recording.reg(), fleet_name(r), units, run.settings) != cli_ok)
        return cli_trouble;
    run.settings.skip_same = r.skip_same;
    if (r.dry_run) return run.dry_run();
    if (const int s = confirm_start("program", r.yes); s != cli_ok) return s;
    if (!r.backup_dir.empty() && make_backup_dir(r.backup_dir) != cli_ok) return cli_trouble;
    if (recording.begin("program", image) != cli_ok) return cli_trouble;
    recording.attach(run.settings);
    run.rounds();
    const int recorded = recording.end();

    const int trace_status = save_trace(files);
    if (with_units)
        cli_note("program", run.units_summary(chosen.size()));
    else if (run.t.attempts > 1)
        cli_note("program", run.t.text());
    if (with_units && !run.pending.empty())
        cli_error("program", "units not programmed: " + unit_list(units, run.pending));
    if (radio_cancel_requested()) return radio_cancel_status();
    if (trace_status != cli_ok || run.t.file_trouble || run.json != cli_ok ||
        recorded != cli_ok)
        return cli_trouble;
    // With units a radio that failed leaves its unit pending; a unit done
    // on a later round is done.
    if (with_units) return run.pending.empty() ? cli_ok : cli_negative;
    return run.t.failed > 0 ? cli_negative : cli_ok;
}

}  // namespace

void setup_program_command(CLI::App& sub, int& status) {
    auto r = std::make_shared<program_options>();
    r->command = &sub;
    add_file_and_ports(sub, r->file, "the data file to program ('-' standard input)", r->ports);
    CLI::Option* no_verify = sub.add_flag(
        "--no-verify", [r](std::int64_t) { r->verify = false; },
        "do not read each radio back and compare");
    sub.add_flag("--reenter", r->reenter,
                 "for radios that leave programming mode after a write: once the round's "
                 "writes are done, ask to put them in programming mode again before the "
                 "read-back (needs a terminal)")
        ->excludes(no_verify);
    cli_names_file(sub.add_option("--backup", r->backup_dir,
                                  "read each radio first into DIR/<time>-<port>.rad (with "
                                  "--units DIR/<unit>-<time>.rad), DIR made if need be; a radio "
                                  "whose backup fails, or whose own image is not one this "
                                  "radio's data file can be (another reference, fixed header "
                                  "bytes or more than 50 channels) or that holds another unit's "
                                  "IDs, is not written"))
        ->type_name("DIR");
    add_radio_options(sub, *r);
    sub.add_option("--pace", r->pace_ms,
                   "ms after each character sent, 0 to 1000 (default 30, what the radio needs); "
                   "below 30 needs --force")
        ->type_name("MS");
    sub.add_flag("--force", r->force,
                 "allow a --pace below 30 ms, and write a radio that --backup finds is not one "
                 "this radio's data file can be, or holds another unit's IDs");
    CLI::Option* units =
        cli_names_file(
            sub.add_option(
                "--units", r->units_path,
                "CSV of unit,ltr_id[,chN_ltr_id...][,serial]: each radio gets the next unit's LTR "
                "IDs, a round of ports at a time (with --yes: one round, then the units left are "
                "listed)"))
            ->type_name("UNITS.csv");
    sub.add_option("--only", r->only,
                   "program only these units of --units, in this order (names separated by "
                   "commas, or the option repeated); a name not in the file is refused")
        ->type_name("UNIT[,UNIT...]")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->needs(units);
    sub.add_option("--fleet", r->fleet,
                   "the fleet (or customer) the units belong to in the shop register (default: "
                   "the units file's name without its extension)")
        ->type_name("NAME")
        ->needs(units);
    sub.add_flag("--resume", r->resume,
                 "skip (and list) the units the shop register shows verified with this file "
                 "and their own IDs; program the others")
        ->needs(units);
    sub.add_flag("--skip-same", r->skip_same,
                 "read each radio first (the --backup read, with --backup); one that already "
                 "holds the image's bytes is not written: result \"already held\"");
    sub.footer(radio_footer(
        "Exit status: 0 every radio verified (or written, with --no-verify; with --units, "
        "every unit, though some took a second round), 1 a radio failed or units remain (a "
        "read-back that gets no answer after the write is 'written, not verified': put the "
        "radio in programming mode again and run qor verify, or program with --reenter), 2 "
        "usage or file trouble (--reenter without a terminal on standard input), 130 "
        "cancelled (143 and 129 for SIGTERM and SIGHUP)."));
    cli_example(sub,
                "qor program fleet.rad --port COM1 --port /dev/ttyUSB1 --log radios.log\n"
                "  qor program fleet.rad -p COM1 --units units.csv --only A3,A7 --yes");
    sub.callback([&status, r] { status = run_program(*r); });
}
