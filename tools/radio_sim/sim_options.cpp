#include "sim_options.h"

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <utility>

namespace sim {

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
    "  --corrupt ADDR    the byte at ADDR (decimal or 0x hex) keeps one bit flipped when\n"
    "                    it is written\n"
    "  --vanish-after N  the device goes away after N received characters\n";

namespace {

// A decimal number, or for an address also "0x" and hexadecimal digits.
bool number(const char* s, long* out, bool hex_allowed = false) {
    char* end = nullptr;
    errno = 0;
    const bool hex = hex_allowed && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
    long v = std::strtol(hex ? s + 2 : s, &end, hex ? 16 : 10);
    if (errno != 0 || end == s || *end != '\0' || v < 0 || (hex && end == s + 2)) return false;
    *out = v;
    return true;
}

using radio_action = std::function<void(radio_settings&)>;

struct flag_option {
    const char* name;
    bool faults::*flag;
};
constexpr flag_option flags[] = {
    {"--bad-terminator", &faults::bad_terminator},
    {"--lower-case", &faults::lower_case},
    {"--shuffled", &faults::shuffled},
    {"--bad-address", &faults::bad_address},
    {"--silent", &faults::silent},
    {"--no-read-answer", &faults::no_read_answer},
};

// A radio option at argv[i] as an action (i moved past its value); false
// when argv[i] is none or its value is bad. *known tells which.
bool radio_option(int argc, char** argv, int& i, radio_action* action, bool* known) {
    const std::string a = argv[i];
    *known = true;
    for (const auto& f : flags)
        if (a == f.name) {
            *action = [flag = f.flag](radio_settings& r) { r.fault.*flag = true; };
            return true;
        }
    long v = 0;
    if (a == "--image" || a == "--stop-after" || a == "--corrupt" || a == "--vanish-after") {
        if (i + 1 >= argc) return false;
        const char* value = argv[++i];
        if (a == "--image") {
            *action = [path = std::string(value)](radio_settings& r) { r.image = path; };
            return true;
        }
        if (!number(value, &v, a == "--corrupt")) return false;
        if (a == "--stop-after")
            *action = [v](radio_settings& r) { r.fault.stop_after = v; };
        else if (a == "--corrupt")
            *action = [v](radio_settings& r) { r.fault.corrupt = v; };
        else
            *action = [v](radio_settings& r) { r.vanish_after = v; };
        return a != "--corrupt" || v < memory_size;
    }
    *known = false;
    return false;
}

}  // namespace

std::string options::name_for(const std::string& given, int i) const {
    if (given.empty() || count == 0) return given;
    return given + std::to_string(i + 1);
}

bool parse(int argc, char** argv, options& o) {
    // Radio options are kept with the radio they are for (0: every one)
    // and applied once the count is known.
    std::vector<std::pair<long, radio_action>> actions;
    long target = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        radio_action action;
        bool known = false;
        if (radio_option(argc, argv, i, &action, &known)) {
            actions.emplace_back(target, std::move(action));
            continue;
        }
        if (known) return false;
        long v = 0;
        if (a == "--fast") {
            o.fast = true;
        } else if (i + 1 >= argc) {
            return false;
        } else if (a == "--link") {
            o.link = argv[++i];
        } else if (a == "--save") {
            o.save = argv[++i];
        } else if (a == "--log") {
            o.log = argv[++i];
        } else if (a == "--baud") {
            if (!number(argv[++i], &o.baud) || o.baud == 0) return false;
        } else if (a == "--count") {
            if (!number(argv[++i], &v) || v < 1 || v > max_radios) return false;
            o.count = static_cast<int>(v);
        } else if (a == "--radio") {
            if (!number(argv[++i], &target) || target < 1) return false;
        } else {
            return false;
        }
    }
    o.radios.assign(static_cast<std::size_t>(o.radio_count()), radio_settings{});
    for (auto& [radio, action] : actions) {
        if (radio > o.radio_count()) return false;
        for (int k = 0; k < o.radio_count(); ++k)
            if (radio == 0 || radio == k + 1) action(o.radios[static_cast<std::size_t>(k)]);
    }
    return true;
}

}  // namespace sim
