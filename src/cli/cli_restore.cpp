// `qor restore UNIT --port P [--at DATE|HASH-PREFIX]`: the unit's radio
// programmed with an image the shop register shows it held, read first
// (its own image must be one this radio's data file can be) and read back
// and compared, the whole job recorded in the register.
#include <CLI/CLI.hpp>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/cli_io.h"
#include "cli/cli_json.h"
#include "cli/cli_radio_options.h"
#include "cli/radio_dry_run.h"
#include "cli/radio_record.h"
#include "cli/radio_session.h"
#include "files/data_file_check.h"
#include "fleet/radio_fleet.h"
#include "fleet/radio_signals.h"
#include "fleet/radio_units.h"
#include "link/link_core.h"
#include "plans/plan_report.h"
#include "register/register_time.h"
#include "register/shop_register.h"

namespace {

// The digits of a hash the messages show, as history shows them.
constexpr std::size_t short_hash = 12;

struct restore_options : radio_options {
    // The command as parsed, which both the reading of the register and the recording need to find
    // the register.
    const CLI::App* command = nullptr;
    std::string unit;
    std::string fleet;
    std::string at;  // a local time, or a prefix of the image's SHA-256; empty: the one before
    // The default equals the lowest pace accepted without --force.
    int pace_ms = 30;
    bool force = false;
};

// The image chosen, and the fleet of the unit it is for.
struct restore_choice {
    std::string fleet;
    held_image image;
};

// The unit's operations, newest first, and its one fleet. cli_ok, or
// cli_trouble told: no such unit, or one name in several fleets.
int unit_history(shop_register& reg, const restore_options& o, std::vector<history_entry>& entries,
                 std::string& fleet) {
    // The fleet may be empty, when --fleet was not given; the entries can then belong to several
    // fleets, which is sorted out below.
    history_filter filter;
    filter.units = {o.unit};
    filter.fleet = o.fleet;
    std::string why;
    if (reg.history(filter, entries, why) != register_status::ok) {
        cli_error(reg.name(), "cannot be read: " + why);
        return cli_trouble;
    }
    // No entries is a failure of its own, and the test also keeps the set of fleets below from
    // being empty.
    if (entries.empty()) {
        cli_error("restore", "unit " + plan_quoted(o.unit) +
                                 (o.fleet.empty() ? "" : " of fleet " + plan_quoted(o.fleet)) +
                                 " is not in " + reg.name());
        return cli_trouble;
    }
    // A unit has many operations in the same fleet; the set leaves each fleet once, in sorted
    // order, so its size tells whether the name is ambiguous.
    std::set<std::string> fleets;
    for (const history_entry& e : entries) fleets.insert(e.fleet);
    if (fleets.size() > 1) {
        std::string names;
        for (const std::string& f : fleets) names += (names.empty() ? "" : ", ") + plan_quoted(f);
        cli_error("restore", "unit " + plan_quoted(o.unit) + " is in the fleets " + names +
                                 "; name one with --fleet");
        return cli_trouble;
    }
    // Safe to dereference: there is at least one entry, and more than one fleet has already
    // returned.
    fleet = *fleets.begin();
    return cli_ok;
}

// The image the unit held at the time or by the prefix --at gives, or
// the one before its latest. cli_ok, or cli_trouble told.
int choose_image(const restore_options& o, const std::vector<held_image>& held,
                 held_image& chosen) {
    const std::string unit = "unit " + plan_quoted(o.unit);
    std::string why;
    std::int64_t at_ms = 0;
    // Without --at the choice goes by position. The code below counts on held being in order of
    // time, the oldest first.
    if (o.at.empty()) {
        if (held.size() < 2) {
            cli_error("restore", "nothing to restore: the register knows " +
                                     std::string(held.empty() ? "no image" : "one image") +
                                     " that " + unit + " held, and nothing before it");
            return cli_trouble;
        }
        // The last element is the latest image and the one before it is chosen: of A, B and C held
        // in turn, B. The size test above keeps the index from wrapping below zero.
        chosen = held[held.size() - 2];
        return cli_ok;
    }
    // A time is tried first and a hash prefix only when that fails, so text that reads as a time
    // is not searched for among the hashes.
    if (register_parse_time(o.at, at_ms, why)) {
        const held_image* last = nullptr;
        // The loop runs on to the end on purpose, so the latest image that is not after the time
        // wins. With images held from 100, 200 and 300 and a time of 250, the one from 200 is
        // chosen; a time of 200 gives the same one, as equal counts.
        for (const held_image& h : held)
            if (h.time_ms <= at_ms) last = &h;
        if (!last) {
            cli_error("restore", "nothing to restore: the register knows no image that " + unit +
                                     " held at or before " + o.at);
            return cli_trouble;
        }
        chosen = *last;
        return cli_ok;
    }
    std::string prefix = o.at;
    if (!register_prefix_ok(prefix, why)) {
        // The message names both forms, since the text given has failed as either.
        cli_error("--at", o.at +
                              ": neither a local time (YYYY-MM-DD or YYYY-MM-DDTHH:MM[:SS]) nor "
                              "6 or more hex digits of an image's SHA-256");
        return cli_trouble;
    }
    std::vector<const held_image*> matches;  // the latest showing of each image
    // The walk goes from the newest back, and an image already in matches is passed over. A unit
    // that held A, then B, then A again gives a single match for a prefix of A, with the later
    // time, and is not called ambiguous.
    for (auto h = held.rbegin(); h != held.rend(); ++h) {
        if (h->sha256.compare(0, prefix.size(), prefix) != 0) continue;
        bool seen = false;
        for (const held_image* m : matches) seen = seen || m->sha256 == h->sha256;
        if (!seen) matches.push_back(&*h);
    }
    if (matches.empty()) {
        cli_error("restore", "nothing to restore: " + unit +
                                 " held no image the register knows that starts with " + prefix);
        return cli_trouble;
    }
    // Only different images count here, because repeats were dropped above; each is listed with
    // its full hash and time so that a longer prefix can be picked.
    if (matches.size() > 1) {
        cli_error(prefix, text_format("ambiguous: %zu images %s held start with it; give more "
                                      "digits",
                                      matches.size(), unit.c_str()));
        for (const held_image* m : matches)
            cli_error(prefix, "could be " + m->sha256 + ", held " + register_time_text(m->time_ms));
        return cli_trouble;
    }
    chosen = *matches.front();
    return cli_ok;
}

// What to restore, from the register as it is now: the unit, its fleet,
// the image and its bytes. cli_ok, or cli_trouble told; no port is opened.
int find_restore(const restore_options& o, restore_choice& choice,
                 unsigned char (&image)[e2_size]) {
    // Read access means that --no-register is refused here. This handle is closed when the
    // function returns, and the recording later opens the register for itself.
    std::unique_ptr<shop_register> reg;
    if (cli_open_register(*o.command, register_access::read, reg) != cli_ok) return cli_trouble;
    std::vector<history_entry> entries;
    if (unit_history(*reg, o, entries, choice.fleet) != cli_ok) return cli_trouble;
    // The list of held images is a temporary that ends with this statement, so choose_image copies
    // its choice out instead of pointing into the list.
    if (choose_image(o, register_held_images(entries), choice.image) != cli_ok) return cli_trouble;
    std::string bytes, why;
    if (reg->image(choice.image.sha256, bytes, why) != register_status::ok) {
        cli_error(reg->name(), "cannot be read: " + why);
        return cli_trouble;
    }
    const std::string name = "image " + choice.image.sha256.substr(0, short_hash);
    // This must come before the memcpy, which takes e2_size bytes whatever the string holds.
    if (bytes.size() != e2_size) {
        cli_error(name, text_format("%zu bytes in %s; an image has %d", bytes.size(),
                                    reg->name().c_str(), e2_size));
        return cli_trouble;
    }
    std::memcpy(image, bytes.data(), e2_size);
    // The loop does not stop at the first refusal, so the user sees all the reasons at once.
    bool refused = false;
    for (const std::string& r : data_file_refusals(image)) {
        cli_error(name, r);
        refused = true;
    }
    return refused ? cli_trouble : cli_ok;
}

// The cheap checks of the options come first, then the ports, the image from the register, the
// recording and the session files. Each step returns cli_trouble on failure, so the round at the
// end starts only when all of them have passed.
int run_restore(const restore_options& o) {
    if (check_json_output("restore", o) != cli_ok) return cli_trouble;
    if (check_pace("restore", o.pace_ms, o.force) != cli_ok) return cli_trouble;
    if (o.ports.size() != 1) {
        cli_error("restore", "one --port: a unit is one radio");
        return cli_trouble;
    }
    std::vector<fleet_port> ports;
    if (resolve_ports("restore", o.ports, ports) != cli_ok) return cli_trouble;
    restore_choice choice;
    // The job below points into this array rather than owning a copy, so it must stay in place and
    // unchanged until run_one_round returns.
    unsigned char image[e2_size];
    if (find_restore(o, choice, image) != cli_ok) return cli_trouble;
    // The record register, before any port opens (a dry run only reads).
    radio_recording recording;
    if (recording.open(*o.command, o.dry_run) != cli_ok) return cli_trouble;
    session_files files;
    if (check_session_files(o, ports, {}, nullptr, "", files) != cli_ok) return cli_trouble;
    if (open_session_files(files) != cli_ok) return cli_trouble;
    const std::string sha = choice.image.sha256;
    cli_note("restore", "unit " + plan_quoted(o.unit) + " of " + plan_quoted(choice.fleet) +
                            " gets image " + sha.substr(0, short_hash) + ", which it held " +
                            register_time_text(choice.image.time_ms));

    // The guard is a local so that it lasts through the round and ends with the function; it must
    // be made before run_one_round is called.
    radio_cancel_guard guard;
    fleet_settings s = session_settings("restore", "image " + sha.substr(0, short_hash), files);
    // The radio's own image is read before the write, which is what lets an unsuitable radio be
    // refused while it is still unchanged.
    s.read_first = true;
    // The same flag has a second use here: check_pace has already taken it for the low pace, and
    // the fleet takes it for a radio whose own image does not fit.
    s.force = o.force;
    s.pace_ms = o.pace_ms;
    // The unit keeps its IDs as the restored image has them.
    recording.add_unit({choice.fleet, o.unit, image_ltr_ids(image), ""});
    // The length sent is worked out from the image by link_image_length and is not simply e2_size.
    // The job carries the unit's name, the same one given to add_unit above.
    const std::vector<fleet_job> jobs{{0, o.unit, image, link_image_length(image)}};
    // The restored image is handed over as the last argument too, where a plain read passes null.
    return run_one_round("restore", o, ports, jobs, s, files, recording, image);
}

}  // namespace

void setup_restore_command(CLI::App& sub, int& status) {
    // Shared for the same reason as in the other commands: the options below are bound to its
    // fields, which are filled after this function has returned.
    auto o = std::make_shared<restore_options>();
    o->command = &sub;
    sub.add_option("UNIT", o->unit, "the unit, by its name in the register (as in the units file)")
        ->required()
        ->type_name("");
    add_port_option(sub, o->ports,
                    "the port of the unit's radio: COM1 to COM4, a device path, "
                    "or a device in this directory");
    sub.add_option("--at", o->at,
                   "the image the unit held at this local time (YYYY-MM-DD, its midnight, or "
                   "YYYY-MM-DDTHH:MM[:SS]), or the one it held whose SHA-256 starts with these 6 "
                   "or more hex digits; default: the one it held before its latest")
        ->type_name("DATE|HASH-PREFIX");
    sub.add_option("--fleet", o->fleet, "the unit's fleet or customer, when its name is in more")
        ->type_name("NAME");
    add_radio_options(sub, *o);
    sub.add_option("--pace", o->pace_ms,
                   "ms after each character sent, 0 to 1000 (default 30, what the radio needs); "
                   "below 30 needs --force")
        ->type_name("MS");
    // One flag lifts both limits, so a user who gives it for a faster pace also gives up the
    // refusal of a radio with an unsuitable image.
    sub.add_flag("--force", o->force,
                 "allow a --pace below 30 ms, and write the radio even when its own image, read "
                 "first, is not one this radio's data file can be");
    sub.footer(radio_footer(
        "What the unit held is what the register shows: its verified writes and whole reads. "
        "The radio is read first (its image must have this radio's reference, fixed header "
        "bytes and at most 50 channels, or it is not written), then written and read back; "
        "the job and its operations are recorded in the register (command restore). Exit "
        "status: 0 restored and verified, 1 the radio failed or was not written, 2 usage, no "
        "register, a unit it does not know, nothing to restore, an ambiguous prefix (the "
        "images listed) or a record the register missed, 130 cancelled (143 and 129 for "
        "SIGTERM and SIGHUP)."));
    cli_example(sub,
                "qor restore CAB-7 --port COM1 --at 2024-05-01\n"
                "  qor restore CAB-7 --port /dev/ttyUSB2 --fleet City --at 3fa94c --yes");
    // The callback's copy of o keeps the options alive, and status, held by reference, carries the
    // result of the run out to the caller.
    sub.callback([&status, o] { status = run_restore(*o); });
}
