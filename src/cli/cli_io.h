// What every command shares: its messages on standard error, reading a data
// file; and (cli_outputs.h) the check of its files and the writing of its
// outputs.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "cli/cli_outputs.h"
#include "encoding/personality.h"
#include "files/data_file_check.h"
#include "platform/text_format.h"

// -q silences all but errors; each -v adds detail.
extern int cli_verbosity;  // 0 quiet, 1 normal, 2 and up verbose

// "qor: THING: text" on standard error; with an empty thing "qor: text".
void cli_error(const std::string& thing, const std::string& text);
// The text of the last error told (without "qor: THING: "), for output made
// for scripts that repeats why a file failed; empty before the first.
std::string cli_last_error();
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

// Reads a data file and decodes it into p, which starts from its defaults.
// cli_ok, cli_negative (not a data file this radio can take: each reason
// told, as `qor check` gives them; p is left as it was) or cli_trouble
// (cannot be read, told; p left as it was).
int cli_load_personality(const std::string& path, unsigned char (&image)[e2_size], personality& p);

// A data file's findings as `qor check` tells them, for bytes read by
// cli_read_data_file: a stream that ran past the largest input is "more
// than 64 MiB", not the count where the reading stopped.
data_file_findings cli_check_data_file(const std::string& bytes, std::size_t size);
