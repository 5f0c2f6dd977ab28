// The command table and the one parser that builds every command.
#include "cli/cli.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "cli/cli_io.h"
#include "cli/cli_suggest.h"
#include "register/register_place.h"

#ifndef QOR_VERSION
#define QOR_VERSION "0"
#endif

namespace {

// Like the main menu's dispatch table: a command is a row.
constexpr cli_command commands[] = {
    {"report", "the configuration report of a data file", setup_report_command},
    {"dump", "the dump text of a data file's image (the eeprom.dum format)", setup_dump_command},
    {"check", "whether data files are ones this radio can take, and what they hold",
     setup_check_command},
    {"diff", "the differences between two data files, in the report's terms", setup_diff_command},
    {"export", "a data file as a channel plan (CSV or JSON)", setup_export_command},
    {"import", "a data file built from a channel plan (CSV, JSON or CHIRP's CSV)",
     setup_import_command},
    {"program", "program radios with a data file, then read each back and compare",
     setup_program_command},
    {"read", "read a radio into a data file", setup_read_command},
    {"verify", "read a radio and compare it with a data file", setup_verify_command},
    {"ports", "list this machine's serial ports and who holds them", setup_ports_command},
    {"doctor", "what stands between this machine and a radio, and what to do", setup_doctor_command},
    {"history", "the shop register's operations on radios, newest first", setup_history_command},
    {"image", "an image from the shop register, by a prefix of its SHA-256", setup_image_command},
    {"register", "check the shop register, export it as JSON lines, or copy it",
     setup_register_command},
    {"restore", "program a unit's radio with an image the shop register shows it held",
     setup_restore_command},
};

constexpr const char* description =
    "The radio programming tool. Without a command, the full-screen program.";

constexpr const char* exit_statuses =
    "Exit status, the same for every command:\n"
    "  0    done; for diff and verify: the same; for check: all good\n"
    "  1    the answer is no: files differ, a radio failed, a file or plan has errors\n"
    "  2    trouble: bad usage, a file that cannot be read or written\n"
    "  130  cancelled with Ctrl-C\n"
    "\n"
    "Before anything is opened, every output is compared with every input and\n"
    "every other output, through links; a clash, standard input named twice or\n"
    "an empty file name is bad usage (2). Devices, pipes and /dev/stdout are\n"
    "written directly; a directory, a FIFO nothing reads or /dev/full is refused.\n"
    "\n"
    "Run 'qor COMMAND --help' for the options and an example of a command.";

// Global flags that may stand before the command.
constexpr const char* global_flags[] = {"-q",        "--quiet",   "-v",
                                        "--verbose", "-h",        "--help",
                                        "--version", "--register", "--no-register"};

// The global option that takes a value: the word after it is that value.
constexpr const char* register_option = "--register";

bool is_global_flag(const std::string& arg) {
    for (const char* f : global_flags)
        if (arg == f) return true;
    if (arg.rfind(std::string(register_option) + "=", 0) == 0) return true;
    // Repeated short flags: -vv, -qv.
    if (arg.size() > 2 && arg[0] == '-' && arg[1] != '-')
        return arg.find_first_not_of("qv", 1) == std::string::npos;
    return false;
}

std::vector<std::string> command_names() {
    std::vector<std::string> names;
    for (const cli_command& c : commands) names.emplace_back(c.name);
    return names;
}

// Every option a command takes, its own and the ones before the command,
// as they are written: "-o", "--output".
std::vector<std::string> option_names(const CLI::App* app) {
    std::vector<std::string> names;
    for (const CLI::App* a = app; a != nullptr; a = a->get_parent()) {
        for (const CLI::Option* o : a->get_options()) {
            for (const std::string& s : o->get_snames()) names.push_back("-" + s);
            for (const std::string& l : o->get_lnames()) names.push_back("--" + l);
        }
    }
    return names;
}

bool is_command(const std::string& name) {
    for (const cli_command& c : commands)
        if (name == c.name) return true;
    return false;
}

// Looks at what stands before the command: the command word, or the
// first option that is none of the global flags. Both empty when the line
// holds neither (the parser then asks for a command).
void scan_before_command(int argc, char** argv, std::string& command, std::string& option) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") return;
        if (arg.empty() || arg[0] != '-') {
            command = arg;
            return;
        }
        if (!is_global_flag(arg)) {
            option = arg;
            return;
        }
        if (arg == register_option) ++i;  // its file, whatever it is called
    }
}

constexpr const char* commands_hint = "Run 'qor --help' for the list of commands.\n";

// A command's name as typed after "qor": "history", "register copy".
std::string command_name(const CLI::App* app) {
    std::string name = app->get_name();
    for (const CLI::App* a = app->get_parent(); a && a->get_parent(); a = a->get_parent())
        name = a->get_name() + " " + name;
    return name;
}

std::string help_hint(const CLI::App* app) {
    const bool top = app->get_parent() == nullptr;
    return top ? commands_hint : "Run 'qor " + command_name(app) + " --help' for its usage.\n";
}

std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& w : words) text += (text.empty() ? "'" : " '") + w + "'";
    return text;
}

// Words a command could not place: they go up to the program's own list.
std::vector<std::string> extras_of(const CLI::App* app) {
    std::vector<std::string> extras;
    for (const CLI::App* a = app; a != nullptr && extras.empty(); a = a->get_parent())
        extras = a->remaining();
    return extras;
}

std::string extras_text(const CLI::App* app, const std::vector<std::string>& extras) {
    const bool options = std::all_of(extras.begin(), extras.end(), [](const std::string& x) {
        return x.size() > 1 && x[0] == '-';
    });
    if (extras.size() == 1)
        return options ? "unknown option " + joined(extras) +
                             did_you_mean(extras.front(), option_names(app))
                       : "unexpected argument " + joined(extras);
    return (options ? "unknown options " : "unexpected arguments ") + joined(extras);
}

// The parser's complaints, in the house form: "qor: COMMAND: what".
std::string failure_message(const CLI::App* app, const CLI::Error& e) {
    const bool top = app->get_parent() == nullptr;
    std::string text = top ? "qor: " : "qor: " + command_name(app) + ": ";
    std::string what = e.what();
    const std::vector<std::string> extras = extras_of(app);
    const bool required = dynamic_cast<const CLI::RequiredError*>(&e) != nullptr;
    if (dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr || (required && !extras.empty())) {
        // A word taken for an unknown option is why an argument is missing
        // ("qor check -odd.rad"): that is the thing to say.
        what = extras_text(app, extras);
    } else if (required && top) {
        what = "a command is needed";
    } else if (required && !app->get_subcommands(nullptr).empty() &&
               what.rfind("A subcommand", 0) == 0) {
        // "qor register": the commands it holds are named.
        std::vector<std::string> names;
        for (const CLI::App* s : app->get_subcommands(nullptr)) names.push_back(s->get_name());
        what = "a command is needed: " + joined(names);
    } else if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) != nullptr &&
               what.find(" missing") != std::string::npos) {
        // "--output: 1 required OUT missing"
        what = "option " + what.substr(0, what.find(':')) + " needs a value";
    } else if (what.size() > 1 && std::islower(static_cast<unsigned char>(what[1]))) {
        // "The following ..." reads as the rest of our line; "FILE is
        // required" keeps its name.
        what[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(what[0])));
    }
    return text + what + "\n" + help_hint(app);
}

// "--" ends the options. The parser keeps to that only while the command
// still waits for its arguments ("qor check -- -odd.rad b.rad"); a "--"
// that guards no word starting with '-' changes nothing and is taken out,
// so "qor check a.rad -- b.rad" reads as it is meant.
std::vector<std::string> arguments_of(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    auto mark = std::find(args.begin(), args.end(), "--");
    if (mark == args.end()) return args;
    const bool guards = std::any_of(
        mark + 1, args.end(), [](const std::string& a) { return a.size() > 1 && a[0] == '-'; });
    if (!guards) args.erase(mark);
    return args;
}

// The help or the version, once on standard output: written whole, or
// trouble told (errno was cleared before it was written).
int help_written() {
    std::cout.flush();
    if (std::cout) return cli_ok;
    const int error = errno;
    cli_error("", error != 0 ? "cannot write standard output: " + std::string(std::strerror(error))
                             : std::string("cannot write standard output"));
    return cli_trouble;
}

}  // namespace

bool cli_find_register(const CLI::App& sub, register_place& place) {
    const CLI::App* top = &sub;
    while (top->get_parent() != nullptr) top = top->get_parent();
    const CLI::Option* file = top->get_option(register_option);
    const CLI::Option* off = top->get_option("--no-register");
    const std::string path = file->count() > 0 ? file->as<std::string>() : std::string();
    if (file->count() > 0 && off->count() > 0) {
        cli_error(sub.get_name(), "--register and --no-register: give one or the other");
        return false;
    }
    std::string why;
    if (register_find(path, off->count() > 0, place, why)) return true;
    cli_error("", why);
    return false;
}

CLI::Option* cli_names_file(CLI::Option* option) {
    return option->check(CLI::Validator(
        [](std::string& name) {
            return name.empty() ? std::string("an empty name is no file name") : std::string();
        },
        "", "file name"));
}

void cli_example(CLI::App& sub, const std::string& example) {
    const std::string before = sub.get_footer();
    sub.footer((before.empty() ? "" : before + "\n\n") + "Example:\n  " + example);
}

std::string cli_typed_line;

int cli_main(int argc, char** argv) {
    cli_typed_line = "qor";
    for (int i = 1; i < argc; ++i) cli_typed_line += std::string(" ") + argv[i];
    std::string word, option;
    scan_before_command(argc, argv, word, option);
    if (!option.empty() || (!word.empty() && !is_command(word))) {
        std::vector<std::string> flags(std::begin(global_flags), std::end(global_flags));
        cli_error("", option.empty()
                          ? "unknown command '" + word + "'" + did_you_mean(word, command_names())
                          : "unknown option '" + option + "' before the command" +
                                did_you_mean(option, flags));
        std::fputs(commands_hint, stderr);
        return cli_trouble;
    }

    CLI::App app{description, "qor"};
    app.get_formatter()->label("SUBCOMMAND", "COMMAND");
    app.get_formatter()->column_width(24);
    app.set_version_flag("--version", "qor " QOR_VERSION, "print the version and end");
    app.set_help_flag("-h,--help", "print this help and end");
    app.require_subcommand(1);
    app.fallthrough();
    app.failure_message(failure_message);
    bool quiet = false;
    int verbose = 0;
    app.add_flag("-q,--quiet", quiet, "only errors on standard error");
    app.add_flag("-v,--verbose", verbose, "more detail on standard error (repeatable)");
    // Read by the commands through cli_find_register, before or after the
    // command alike.
    std::string register_file;
    bool no_register = false;
    CLI::Option* register_opt = cli_names_file(app.add_option(
        register_option, register_file,
        "the shop register, a file or a server's postgresql:// URI (default: QOR_REGISTER, else "
        "$XDG_DATA_HOME/qor/register.sqlite)"));
    register_opt->type_name("FILE|URI");
    app.add_flag("--no-register", no_register, "record nothing in the shop register this run");

    int status = cli_ok;
    for (const cli_command& c : commands) {
        CLI::App* sub = app.add_subcommand(c.name, c.help);
        sub->group("Commands");
        sub->set_help_flag("-h,--help", "print this help and end");
        sub->failure_message(failure_message);
        c.setup(*sub, status);
        for (CLI::App* inner : sub->get_subcommands(nullptr))
            inner->failure_message(failure_message);
    }
    // Set after the commands, which would otherwise take it as their own.
    app.footer(exit_statuses);
    // The levels must hold before a command's callback runs.
    app.parse_complete_callback([&] { cli_verbosity = quiet ? 0 : 1 + verbose; });
    try {
        std::vector<std::string> args = arguments_of(argc, argv);
        std::reverse(args.begin(), args.end());  // the parser takes them from the back
        app.parse(args);
    } catch (const CLI::CallForHelp& e) {
        errno = 0;
        app.exit(e);  // the help of the command asked about, under its full name
        return help_written();
    } catch (const CLI::ParseError& e) {
        // The command the trouble is in tells it, and points at its help.
        CLI::App* in = &app;
        while (!in->get_subcommands().empty()) in = in->get_subcommands().front();
        errno = 0;
        const int code = in->exit(e);
        return code == 0 ? help_written() : cli_trouble;
    }
    return status;
}
