/*
 * Turns the command line into an options value in two passes. The first pass walks argv, looks
 * each word up in the tables below, stores whole-simulator options at once and turns radio options
 * into actions tagged with the radio they are for. The second pass, when the number of radios is
 * known, creates their settings and runs the actions on them in command-line order. Combinations
 * are checked last, on the finished settings, so the order of the options does not matter to that
 * check.
 */
#include "sim_options.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>

namespace sim {

// Names and limits here are written out by hand, apart from the tables and range checks below, so
// a changed option or limit has to be changed in both places.
const char* const usage =
    "usage: qor-radio-sim [--help] [--count N] [--link PATH] [--save FILE] [--log FILE]\n"
    "                     [--baud N | --fast] [RADIO OPTIONS] [--radio K RADIO OPTIONS ...]\n"
    "\n"
    "Simulated radios on pseudo-terminals; each device path is printed on a line of\n"
    "its own. Point QOR_COM1 (or another port) at one, or at its link.\n"
    "\n"
    "  --count N         N radios (1 to 64), each with its own memory, files and faults;\n"
    "                    --link, --save and --log are then prefixes: radio K uses\n"
    "                    PREFIX<K> (--link /tmp/radio gives /tmp/radio1 ... /tmp/radioN)\n"
    "  --link PATH       a symbolic link to the device\n"
    "  --save FILE       the radio's memory, written after each programming\n"
    "  --log FILE        every received character with its time\n"
    "  --baud N          answer at N baud, 10 bits a character (1200 unless given)\n"
    "  --fast            answer at once, as fast as the terminal takes it\n"
    "\n"
    "Radio options apply to every radio, or after --radio K to radio K alone:\n"
    "  --image FILE      start with this 2048-byte memory\n"
    "  --stop-after N    answer a read with N records only\n"
    "  --bad-terminator  one record of a read ends in something other than CR\n"
    "  --lower-case      hexadecimal digits in lower case\n"
    "  --shuffled        records out of order, some of them twice\n"
    "  --bad-address     one record addressed beyond the memory\n"
    "  --silent          no answer to any read\n"
    "  --no-read-answer  reads go unanswered once the radio was programmed\n"
    "  --leave-after-write\n"
    "                    leave programming mode after each programming and take nothing\n"
    "                    until SIGUSR1 puts every radio left that way in it again\n"
    "  --corrupt ADDR    the byte at ADDR (decimal or 0x hex) keeps one bit flipped when\n"
    "                    it is written\n"
    "  --vanish-after N  the device goes away after N received characters\n"
    "  --loopback        no radio: a cable with transmit and receive joined, which sends\n"
    "                    back every character it receives\n"
    "  --corrupt-echo V  with --loopback, the byte value V (decimal or 0x hex) comes back\n"
    "                    with bit 4 flipped (0x41 as 0x51)\n"
    "  --drop-echo V     with --loopback, the byte value V never comes back\n";

namespace {

// A decimal number, or for an address also "0x" and hexadecimal digits.
bool number(const char* s, long* out, bool hex_allowed = false) {
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old error would
    // otherwise look like a bad number.
    errno = 0;
    const bool hex = hex_allowed && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
    const unsigned char first = static_cast<unsigned char>(hex ? s[2] : s[0]);
    // strtol itself would skip leading blanks and take a sign, hence the test of the first digit.
    // A bare "0x" fails here too, because s[2] is then the terminating null.
    if (!(hex ? std::isxdigit(first) : std::isdigit(first))) return false;  // no sign, no blank
    long v = std::strtol(hex ? s + 2 : s, &end, hex ? 16 : 10);
    // A tail such as the k in "12k" leaves end short of the terminator. On failure *out keeps its
    // old value.
    if (errno != 0 || *end != '\0' || v < 0) return false;
    *out = v;
    return true;
}

std::string quoted(const char* s) {
    return std::string("\"") + s + "\"";
}

using radio_action = std::function<void(radio_settings&)>;

struct flag_option {
    const char* name;
    bool faults::*flag;
};
// Both is_flag and radio_option walk this table, so a new bool in faults becomes an option with
// one row here.
constexpr flag_option flags[] = {
    {"--bad-terminator", &faults::bad_terminator},
    {"--lower-case", &faults::lower_case},
    {"--shuffled", &faults::shuffled},
    {"--bad-address", &faults::bad_address},
    {"--silent", &faults::silent},
    {"--no-read-answer", &faults::no_read_answer},
    {"--leave-after-write", &faults::leave_after_write},
};

// The options that take a value, and what the value must be.
struct valued_option {
    const char* name;
    const char* wants;  // for the message when the value is missing or bad
};
// A name in this table makes parse take the next argument as its value, whatever it looks like:
// "--link --fast" names a link "--fast". The wants text must read well after both "needs" and "is
// not".
constexpr valued_option valued[] = {
    {"--image", "a 2048-byte image file"},
    {"--stop-after", "a number of records (0 or more)"},
    {"--corrupt", "an address from 0 to 2047 (decimal or 0x hex)"},
    {"--vanish-after", "a number of characters (0 or more)"},
    {"--corrupt-echo", "a byte value from 0 to 255 (decimal or 0x hex)"},
    {"--drop-echo", "a byte value from 0 to 255 (decimal or 0x hex)"},
    {"--link", "a path"},
    {"--save", "a file"},
    {"--log", "a file"},
    {"--baud", "a speed in baud (1 or more)"},
    {"--count", "a number of radios from 1 to 64"},
    {"--radio", "a radio number (1 or more)"},
};

const valued_option* valued_named(const std::string& a) {
    for (const auto& v : valued)
        if (a == v.name) return &v;
    return nullptr;
}

// "--baud: "x" is not a speed in baud (1 or more)".
std::string bad_value(const valued_option& v, const char* value) {
    return std::string(v.name) + ": " + quoted(value) + " is not " + v.wants;
}

// A radio option with its value as an action; false (with the message)
// when the value is bad. Null action: a must be an option of the whole
// simulator.
bool radio_option(const std::string& a, const char* value, radio_action* action,
                  std::string& error) {
    for (const auto& f : flags)
        if (a == f.name) {
            *action = [flag = f.flag](radio_settings& r) { r.fault.*flag = true; };
            return true;
        }
    // The path is only stored; the file is opened and its size checked when the simulator opens
    // the radio.
    if (a == "--image") {
        *action = [path = std::string(value)](radio_settings& r) { r.image = path; };
        return true;
    }
    if (a == "--loopback") {
        *action = [](radio_settings& r) { r.loopback = true; };
        return true;
    }
    const bool echo = a == "--corrupt-echo" || a == "--drop-echo";
    // Returning true with the action still empty tells parse that the option belongs to the whole
    // simulator. This has to come before number reads value, which is null for a flag such as
    // --fast.
    if (a != "--stop-after" && a != "--corrupt" && a != "--vanish-after" && !echo) return true;
    long v = 0;
    // Hexadecimal is accepted for addresses and byte values but not for counts. With a memory of
    // 2048 bytes, --corrupt takes 0x7FF (2047) and refuses 2048.
    if (!number(value, &v, a == "--corrupt" || echo) || (a == "--corrupt" && v >= memory_size) ||
        (echo && v > 0xFF)) {
        // The lookup cannot give null: the four names that get this far are all in the valued
        // table.
        error = bad_value(*valued_named(a), value);
        return false;
    }
    if (a == "--corrupt-echo")
        *action = [v](radio_settings& r) { r.corrupt_echo = v; };
    else if (a == "--drop-echo")
        *action = [v](radio_settings& r) { r.drop_echo = v; };
    else if (a == "--stop-after")
        *action = [v](radio_settings& r) { r.fault.stop_after = v; };
    else if (a == "--corrupt")
        *action = [v](radio_settings& r) { r.fault.corrupt = v; };
    else
        *action = [v](radio_settings& r) { r.vanish_after = v; };
    return true;
}

bool is_flag(const std::string& a) {
    for (const auto& f : flags)
        if (a == f.name) return true;
    // --loopback is listed here because it sets a field of radio_settings, not of faults, and so
    // has no row in flags.
    return a == "--fast" || a == "--help" || a == "-h" || a == "--loopback";
}

}  // namespace

std::string options::name_for(const std::string& given, int i) const {
    // The test is on count, not on the number of radios: with --count 1, "/tmp/radio" becomes
    // "/tmp/radio1", while without --count it stays as given.
    if (given.empty() || count == 0) return given;
    return given + std::to_string(i + 1);
}

bool parse(int argc, char** argv, options& o, std::string& error) {
    // Radio options are kept with the radio they are for (0: every one)
    // and applied once the count is known.
    struct radio_actions {
        long radio;
        radio_action action;
    };
    // Later actions overwrite earlier ones: "--stop-after 5 --radio 2 --stop-after 9" gives radio
    // 2 the limit 9 and the others 5.
    std::vector<radio_actions> actions;
    // Stays at the last --radio given. As --radio refuses 0, options for every radio have to come
    // before the first --radio.
    long target = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Returns with o.radios still empty, so the caller must look at help before using any
        // radio. A bad option earlier on the line is still reported as an error.
        if (a == "--help" || a == "-h") {
            o.help = true;
            return true;
        }
        const valued_option* v = valued_named(a);
        if (!v && !is_flag(a)) {
            error = a.starts_with("-") ? a + ": no such option"
                                       : quoted(argv[i]) + ": not an option (the simulator "
                                                           "takes options only)";
            return false;
        }
        const char* value = nullptr;
        if (v) {
            if (i + 1 >= argc) {
                error = a + ": needs " + v->wants;
                return false;
            }
            value = argv[++i];
        }
        radio_action action;
        if (!radio_option(a, value, &action, error)) return false;
        if (action) {
            actions.push_back({target, std::move(action)});
            continue;
        }
        long n = 0;
        if (a == "--fast") {
            o.fast = true;
        } else if (a == "--link") {
            o.link = value;
        } else if (a == "--save") {
            o.save = value;
        } else if (a == "--log") {
            o.log = value;
        } else if (a == "--baud") {
            // Zero is refused because the simulator divides by the speed to get its time per
            // character.
            if (!number(value, &n) || n == 0) {
                error = bad_value(*v, value);
                return false;
            }
            o.baud = n;
        } else if (a == "--count") {
            if (!number(value, &n) || n < 1 || n > max_radios) {
                error = bad_value(*v, value);
                return false;
            }
            o.count = static_cast<int>(n);
        } else if (a == "--radio") {
            // Only the lower bound can be checked here, since --count may still follow; the upper
            // one is checked once the loop is done.
            if (!number(value, &target) || target < 1) {
                error = bad_value(*v, value);
                return false;
            }
        }
    }
    // Without --count this makes one element. The simulators later keep references to these
    // elements, so the vector must not be resized once they exist.
    o.radios.assign(static_cast<std::size_t>(o.radio_count()), radio_settings{});
    for (auto& [radio, action] : actions) {
        if (radio > o.radio_count()) {
            error = "--radio " + std::to_string(radio) + ": " +
                    (o.count == 0 ? std::string("there is one radio without --count")
                                  : "there are " + std::to_string(o.count) + " radios");
            return false;
        }
        // Radio numbers start at 1 and indexes at 0, so --radio 2 reaches element 1.
        for (int k = 0; k < o.radio_count(); ++k)
            if (radio == 0 || radio == k + 1) action(o.radios[static_cast<std::size_t>(k)]);
    }
    // An echo's fault without the echo would be a radio silently unlike
    // the one asked for.
    for (const radio_settings& r : o.radios)
        if (!r.loopback && (r.corrupt_echo >= 0 || r.drop_echo >= 0)) {
            // A value of -1 means the option was not given. If both echo faults are set, the
            // message names --corrupt-echo.
            error = std::string(r.corrupt_echo >= 0 ? "--corrupt-echo" : "--drop-echo") +
                    ": only with --loopback";
            return false;
        }
    return true;
}

}  // namespace sim
