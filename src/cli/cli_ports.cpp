// `qor ports`: the serial ports this machine has, and who holds each; with
// --loopback, the test of a cable whose transmit and receive are joined.
#include <CLI/CLI.hpp>
#include <climits>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "cli/cli.h"
#include "cli/cli_io.h"
#include "cli/file_texts.h"
#include "cli/radio_ports.h"
#include "fleet/radio_signals.h"
#include "link/link_core.h"
#include "link/link_loopback.h"
#include "platform/text_format.h"

namespace {

// Either lists ports or tests one of them, both behind a single subcommand. The parser fills a
// ports_options, and the callback hands it to run_ports, which chooses the test when loopback
// holds a value and the listing otherwise. The test resolves and opens the port, runs, closes it,
// and leaves a loopback_report that the text and JSON functions format without touching the line.
// Either path writes its result through cli_write_output, and the resulting status travels back
// through the int given to setup_ports_command.
struct ports_options {
    bool json = false;                    // one JSON document instead of the table
    std::optional<std::string> loopback;  // the port of a joined cable to test; none: the listing
};

constexpr const char* loopback_note = "a loopback proves the framing and the wiring, not the radio";

// At least two digits, so 65 gives "0x41" and 5 gives "0x05". A report marks a byte it does not
// have with a negative number, which must be ruled out first: -1 would print as 0xFFFFFFFF.
std::string hex_byte(int v) {
    return text_format("0x%02X", v);
}

// Where the character at fault was, in the technician's terms.
std::string fault_place(const loopback_report& r) {
    switch (r.part) {
        case loopback_part::bytes:
            return "in the sweep of byte values";
        case loopback_part::records:
            // Whole division turns a character position counted from 0 into a record counted from
            // 1: positions 0 to record_length - 1 are record 1, and position record_length begins
            // record 2.
            return text_format("in byte record %d", r.position / link_wire::record_length + 1);
        case loopback_part::read_command:
            return r.position == 0 ? "in the read's wake CR" : "in the read command";
    }
    return "";
}

// What went wrong, and where: "0x41 came back as 0x51 (in the sweep of
// byte values)". Empty for a sound cable.
std::string fault_text(const loopback_report& r) {
    std::string what;
    switch (r.verdict) {
        case loopback_verdict::sound:
            return "";
        case loopback_verdict::damaged:
            what = hex_byte(r.sent) + " came back as " + hex_byte(r.received);
            break;
        case loopback_verdict::missing:
            what = hex_byte(r.sent) + " did not come back";
            break;
        case loopback_verdict::late:
            what = text_format("%s came back late, after %ld ms (the deadline is %ld ms)",
                               hex_byte(r.sent).c_str(), r.late_ms, r.deadline_ms);
            break;
        case loopback_verdict::extra:
            // Returns without a place, since the stray byte came after the last character and
            // belongs to no part of the test.
            return hex_byte(r.received) + " came back after the last character, with nothing sent";
        case loopback_verdict::line_lost:
            what = "the device went away (cable unplugged?)";
            // A negative sent means no character was under way, so there is neither a byte to name
            // nor a place to add.
            if (r.sent < 0) return what;
            what += " while " + hex_byte(r.sent) + " was on its way";
            break;
        case loopback_verdict::cancelled:
            return "cancelled";
    }
    return what + " (" + fault_place(r) + ")";
}

// The words --json gives, in the order of loopback_verdict and loopback_part.
constexpr const char* verdict_names[] = {"sound", "damaged",   "missing",  "late",
                                         "extra", "unplugged", "cancelled"};
// Both tables are indexed by casting the enum value, so a value added to either enum needs its
// word at the same position here; otherwise loopback_json reads a wrong word or past the end.
constexpr const char* part_names[] = {"bytes", "records", "read command"};

std::string round_trip_text(const loopback_report& r) {
    // With nothing echoed there are no times to take a median or worst from; loopback_json gives
    // null for both in the same case.
    if (r.echoed == 0) return "round trip per character: none came back in time\n";
    return text_format(
        "round trip per character: median %ld ms, worst %ld ms (the deadline is %ld ms)\n",
        r.median_ms, r.worst_ms, r.deadline_ms);
}

std::string loopback_text(const std::string& port, const loopback_report& r) {
    std::string text = port + ": ";
    if (r.verdict == loopback_verdict::sound)
        text += text_format("sound, %d of %d characters came back unchanged and in time\n",
                            r.echoed, r.characters);
    else if (r.verdict == loopback_verdict::cancelled)
        text += text_format("cancelled after %d of %d characters came back right\n", r.echoed,
                            r.characters);
    else
        text += text_format("fault, %d of %d characters came back right before it\n", r.echoed,
                            r.characters);
    return text + round_trip_text(r) + loopback_note + "\n";
}

std::string loopback_json(const std::string& name, const std::string& device,
                          const loopback_report& r) {
    nlohmann::ordered_json j;
    j["port"] = name;
    j["device"] = device;
    j["sound"] = r.verdict == loopback_verdict::sound;
    j["characters"] = r.characters;
    j["came_back"] = r.echoed;
    // Every verdict but sound fills the fault object, cancelled included, so a script has to look
    // at kind before it blames the cable.
    if (r.verdict == loopback_verdict::sound) {
        j["fault"] = nullptr;
    } else {
        nlohmann::ordered_json f;
        f["kind"] = verdict_names[static_cast<int>(r.verdict)];
        f["part"] = part_names[static_cast<int>(r.part)];
        // Zero is a real byte value, hence >= 0 and not > 0. Wrapping the number in ordered_json
        // gives both arms a common type, so that nullptr becomes a JSON null and the key is
        // present either way.
        f["sent"] = r.sent >= 0 ? nlohmann::ordered_json(r.sent) : nullptr;
        f["received"] = r.received >= 0 ? nlohmann::ordered_json(r.received) : nullptr;
        f["after_ms"] =
            r.verdict == loopback_verdict::late ? nlohmann::ordered_json(r.late_ms) : nullptr;
        f["text"] = fault_text(r);
        j["fault"] = f;
    }
    nlohmann::ordered_json t;
    t["median"] = r.echoed > 0 ? nlohmann::ordered_json(r.median_ms) : nullptr;
    t["worst"] = r.echoed > 0 ? nlohmann::ordered_json(r.worst_ms) : nullptr;
    t["deadline"] = r.deadline_ms;
    j["round_trip_ms"] = t;
    j["note"] = loopback_note;
    return json_document(j);
}

// Opens the port as every radio command does (its lock, exclusive use,
// 1200 baud 8N1) and runs the test on it. 0 sound; 1 a fault, or a port
// that cannot be opened (a cable that cannot be tested, as a radio command
// counts a port it cannot open as a radio that failed); 2 a name that is no
// port; or the cancel status.
int run_loopback(const std::string& name, bool json) {
    const char* resolved = name.empty() ? nullptr : serial_resolve_port(name.c_str());
    if (!resolved || !*resolved) {
        cli_error("ports", "--loopback " + (name.empty() ? "\"\"" : name) +
                               ": not a port; name COM1 to COM4, a device path such as "
                               "/dev/ttyUSB0, or a device in this directory");
        return cli_trouble;
    }
    std::string device = resolved;
    char real[PATH_MAX];
    // Follows links, so a /dev/serial/by-id name becomes the device it points to. When that fails
    // the resolved name is kept, and link_open is left to report the trouble.
    if (realpath(device.c_str(), real)) device = real;
    const std::string port = name == device ? device : name + " (" + device + ")";

    // Declared before the port is opened and alive until the return, so it spans the open, the
    // test and the radio_cancel_status call at the end.
    radio_cancel_guard guard;
    link_open_info info;
    serial_port* p = link_open(device.c_str(), 0, &info);
    if (!p) {
        const std::string why = link_open_failure(device.c_str(), info);
        // When the text already begins with the name, the thing is left empty so that the message
        // does not say the name twice; otherwise, as with COM3 and a text that starts with its
        // device, the name is put in front.
        cli_error(why.compare(0, name.size(), name) == 0 ? "" : name, why);
        return cli_negative;
    }
    if (radio_cancel_fd() >= 0) serial_watch_fd(p, radio_cancel_fd());
    serial_transport line(p);
    loopback_options lo;
    lo.cancel = [] { return radio_cancel_requested(); };
    const loopback_report r = link_loopback(line, lo);
    // The report is a value of its own, so the port can be given up before any output; a slow
    // reader of standard output does not keep it held.
    serial_close(p);

    if (r.verdict != loopback_verdict::sound) cli_error(port, fault_text(r));
    const int written =
        cli_write_output("-", json ? loopback_json(name, device, r) : loopback_text(port, r));
    // The order ranks the outcomes: a cancel outweighs a failed write, and a failed write
    // outweighs the verdict, so a faulty cable whose report could not be written gives
    // cli_trouble, not cli_negative.
    if (r.verdict == loopback_verdict::cancelled) return radio_cancel_status();
    if (written != cli_ok) return written;
    return r.verdict == loopback_verdict::sound ? cli_ok : cli_negative;
}

int run_ports(const ports_options& o) {
    // Tests whether the option was given, not whether it has text: an empty PORT still goes to
    // run_loopback, which refuses it instead of listing.
    if (o.loopback) return run_loopback(*o.loopback, o.json);
    const std::vector<port_entry> ports = list_ports(ports_places{});
    return cli_write_output("-", o.json ? ports_json(ports) : ports_table(ports));
}

}  // namespace

void setup_ports_command(CLI::App& sub, int& status) {
    // The parser keeps references to these fields and fills them after this function has returned.
    // The callback's copy of the shared pointer keeps them alive until then; status is held by
    // reference, so the caller's int must outlive the parse.
    auto o = std::make_shared<ports_options>();
    sub.add_flag("--json", o->json,
                 "one JSON document on standard output instead of the table (formats.md)");
    sub.add_option("--loopback", o->loopback,
                   "test the cable on PORT, its transmit and receive joined, instead of listing")
        ->type_name("PORT");
    sub.footer(
        "Lists /dev/ttyS* that are UARTs, /dev/ttyUSB*, /dev/ttyACM* and the "
        "/dev/serial/by-id/ names, which of COM1 to COM4 points where (QOR_COM1 to "
        "QOR_COM4 change them), and who holds each port.\n\n"
        "With --loopback the port is opened as the radio commands open it (its lock, "
        "exclusive use, 1200 baud 8N1); every byte value 0 to 255, a few byte records and "
        "the read command go out one character at a time, and each must come back "
        "unchanged within the deadline. The first one that comes back wrong, late or not "
        "at all is named (\"0x41 came back as 0x51\"), with the round trip per character "
        "(median and worst). A loopback proves the framing and the wiring, not the radio. "
        "Exit status: 0 sound, 1 a fault or a port that cannot be opened, 2 usage trouble, "
        "130 cancelled.");
    cli_example(sub, "qor ports | grep free\n  qor ports --loopback COM3");
    sub.callback([&status, o] { status = run_ports(*o); });
}
