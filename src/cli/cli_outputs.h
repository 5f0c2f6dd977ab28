// The files a command names, checked together before anything is opened
// or written, and its outputs written whole: to standard output, straight
// to a device or a pipe, or through the data file's safe replace.
#pragma once

#include <string>
#include <utility>
#include <vector>

// One file a command names, as its checks see it: the option it came with
// ("FILE", "--units", "-o"; empty for standard output taken by default),
// the name as given, and what it is to the command ("the data file", "the
// trace"), as the messages call it. A port is given with the option
// "--port" and its device.
struct cli_file {
    std::string option;
    std::string path;
    std::string role;
};

// How an output gets its bytes: replaced whole, or appended to (the log,
// which opens it itself).
enum class cli_output_way { replace, append };

// An output of a command. cli_check_files looks at it and makes it ready
// before anything is written; then it is written whole: "-" to standard
// output, a device, a pipe or an open descriptor (/dev/null, /dev/stdout,
// /dev/fd/N, a FIFO with a reader) directly, any other name through the
// data file's safe replace (temporary file, sync, rename).
class cli_output {
  public:
    // An output that is not named (an empty path) is not checked or written.
    cli_output(std::string option, std::string path, std::string role,
               cli_output_way way = cli_output_way::replace);
    ~cli_output();
    cli_output(const cli_output&) = delete;
    cli_output& operator=(const cli_output&) = delete;

    const cli_file& file() const { return file_; }
    bool named() const { return !file_.path.empty(); }

    // Writes data whole. cli_ok, or cli_trouble with the message told.
    int write(const std::string& data) const;
    // The same for a caller that tells failures its own way: false, with
    // the thing and the text of its message.
    bool write(const std::string& data, std::string& thing, std::string& why) const;

  private:
    friend int cli_check_files(const std::vector<cli_file>&, const std::vector<cli_output*>&);
    friend int cli_write_outputs(const std::vector<std::pair<const cli_output*, std::string>>&);
    enum class target { standard_output, direct, file };
    bool prepare(std::string& why);

    cli_file file_;
    cli_output_way way_;
    target target_ = target::file;
    int fd_ = -1;  // kept open from the check, for a direct output
};

// The check every command makes of its files before anything is opened or
// written, at once for all of them (an empty name is refused by the
// parser, cli_names_file): standard input (or one pipe) read only once; no output the same file as an input, or as another
// output (through links, hard links, /proc/self/fd/N, or a name given
// twice that is not a file yet), nor two outputs both on standard output;
// every output one that can be written (no directory, no FIFO without a
// reader, no device that refuses bytes, a directory that takes the file).
// Outputs are made ready for writing. Inputs and outputs with no name
// (options not given) are passed over. cli_ok, or cli_trouble with the
// first refusal told.
int cli_check_files(const std::vector<cli_file>& inputs, const std::vector<cli_output*>& outputs);

// Writes several outputs so that they change together: every file is
// first written beside itself and synced, then the direct outputs, and
// only then do the files take their places; on any failure before that,
// no file has changed. Ctrl-C meanwhile takes effect once they are whole,
// so no temporary file is ever left behind. cli_ok, or cli_trouble told.
int cli_write_outputs(const std::vector<std::pair<const cli_output*, std::string>>& outputs);

// Writes data to one output named on the spot ("-" standard output), as
// an output checked with cli_check_files alone is written. cli_ok, or
// cli_trouble with the message told.
int cli_write_output(const std::string& path, const std::string& data);
