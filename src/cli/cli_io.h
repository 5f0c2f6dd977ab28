// What every command shares: its messages on standard error, reading a data
// file, writing an output file safely.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "encoding/personality.h"
#include "platform/text_format.h"

// -q silences all but errors; each -v adds detail.
extern int cli_verbosity;  // 0 quiet, 1 normal, 2 and up verbose

// "qor: THING: text" on standard error; with an empty thing "qor: text".
void cli_error(const std::string& thing, const std::string& text);
// "qor: warning: THING: text", unless quiet.
void cli_warning(const std::string& thing, const std::string& text);
// "qor: THING: text" for the person watching, unless quiet.
void cli_note(const std::string& thing, const std::string& text);

// The name a file goes by in messages and output lines: the path as
// given, "standard input" for "-".
std::string cli_file_name(const std::string& path);

// Reads the whole of a file ("-" standard input) into bytes. False, with
// the message told, when it cannot be read (a directory, a file of more
// than 64 MiB, which no plan or data file is, included).
bool cli_read_file(const std::string& path, std::string& bytes);

// Reads a file that should be a data file: its bytes when it has at most
// 2048 (more are not kept), and its length in size. False, with the
// message told, when it cannot be read.
bool cli_read_data_file(const std::string& path, std::string& bytes, std::size_t& size);

// Reads a data file into image: exactly 2048 bytes. cli_ok, or cli_negative
// when the file is no data file (too short or too long, told), or
// cli_trouble when it cannot be read (told).
int cli_read_image(const std::string& path, unsigned char (&image)[e2_size]);

// Reads a data file and decodes it into the personality, which starts from
// its defaults. cli_ok, cli_negative (not a data file this radio can take:
// each reason told, as `qor check` gives them) or cli_trouble (cannot be
// read, told).
int cli_load_personality(const std::string& path, unsigned char (&image)[e2_size]);

// Standard input can be read once: true, with the usage error told, when
// more than one of the paths is "-".
bool cli_stdin_named_twice(const std::vector<std::string>& paths);

// True, with the message told, when the output path names one of the
// input files (the same name, or one file through links): an input is
// never touched.
bool cli_output_is_input(const std::string& output, const std::vector<std::string>& inputs);

// Writes data to the named file the way a data file is saved (temporary
// file, sync, rename; the old file untouched on any failure), or to
// standard output when the name is empty or "-". Ctrl-C while the file is
// being replaced takes effect once it is whole, so no temporary file is
// ever left behind. cli_ok, or cli_trouble with the message told.
int cli_write_output(const std::string& path, const std::string& data);
