// The text dump of the image, one line per address, that every build
// leaves in the current directory for the service bench.
#pragma once

#include <string>

inline constexpr const char* eeprom_dump_name = "eeprom.dum";

// Writes "eeprom.dum" anew: 2048 CR LF lines of address and byte, through a
// synced temporary file that then takes the name (a symbolic link called
// "eeprom.dum" is replaced itself; the file it names is left alone). A dump
// that cannot be created is skipped; false then.
bool write_eeprom_dump(const unsigned char* image);

// The dump's text itself: what "eeprom.dum" holds for the image.
std::string eeprom_dump_text(const unsigned char* image);
