// The command line: `qor COMMAND ...` runs one command and exits; `qor`
// alone is the full-screen program. Every command is a row of one table
// (cli.cpp), built on one argument parser, and ends with one of the exit
// statuses below, the same for every command.
#pragma once

#include <string>

#include <memory>

namespace CLI {
class App;
class Option;
}  // namespace CLI

class cli_output;
struct register_place;
class shop_register;
enum class register_access;  // register/register_sqlite.h
enum class register_status;  // register/register_backend.h

enum cli_status : int {
    cli_ok = 0,           // done; for diff and verify: the same; for check: all good
    cli_negative = 1,     // the answer is no: files differ, a radio failed, a plan has errors
    cli_trouble = 2,      // bad usage, a file that cannot be read or written
    cli_cancelled = 130,  // Ctrl-C, everything put back
};

// Runs the command line; returns the exit status.
int cli_main(int argc, char** argv);

// The command line as typed, "qor" and its words joined by spaces (set by
// cli_main), for the shop register's jobs.
extern std::string cli_typed_line;

// What adds a command's options and arguments to sub and sets the callback
// that runs it; the callback leaves its exit status in status.
using command_setup = void(CLI::App& sub, int& status);

// One command of the table: its name, its one line of help, its setup.
struct cli_command {
    const char* name;
    const char* help;
    command_setup* setup;
};

// Sets the example that `qor COMMAND --help` shows under the options; every
// command's setup gives one ("qor report radio.rad -o radio.txt").
void cli_example(CLI::App& sub, const std::string& example);

// Marks an option or argument that names a file (or a directory): an empty
// name is a usage error naming it, never taken for "not given" or for
// standard output. Gives the option back.
CLI::Option* cli_names_file(CLI::Option* option);

// The commands, each defined in its own file, cli_<command>.cpp.
command_setup setup_report_command, setup_dump_command, setup_check_command, setup_diff_command,
    setup_export_command, setup_import_command, setup_program_command, setup_read_command,
    setup_verify_command, setup_ports_command, setup_doctor_command, setup_history_command,
    setup_image_command, setup_register_command, setup_restore_command;

// Where this run's shop register is, from --register or --no-register
// (before or after the command: sub is the command) and the environment.
// False, told, when no place can be found.
bool cli_find_register(const CLI::App& sub, register_place& place);

// Opens this run's register for access (cli_register.cpp). cli_ok with reg
// open; cli_ok with reg empty when --no-register turned recording off; or
// cli_trouble, told: the file named and the way out (to record:
// --no-register; to read: --register FILE). A command that only reads
// refuses --no-register, and a register that is not there yet.
int cli_open_register(const CLI::App& sub, register_access access,
                      std::unique_ptr<shop_register>& reg);

// The lines of a long answer from the register (its history, its export),
// written a chunk at a time as the query gives them (cli_register.cpp).
class cli_register_lines {
  public:
    explicit cli_register_lines(const cli_output& out) : out_(out) {}
    // Adds a line; false once the output has failed (told), which stops
    // the query.
    bool add(const std::string& line);
    // After the query: cli_ok with the rest written, or cli_trouble told
    // (the output, or the register named with why).
    int end(register_status st, const std::string& register_name, const std::string& why);

  private:
    const cli_output& out_;
    std::string text_;
    bool written_ = true;
};
