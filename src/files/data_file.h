// The data file: the radio's EEPROM image, byte for byte, 2048 bytes with no
// header. The save and load dialogs let the technician change the name
// before the file is written or read.
#pragma once

#include "encoding/personality.h"
#include "ui/text_functions.h"

// The longest data-file name the dialogs take; the name buffers hold one
// character more.
constexpr int data_file_name_max = 59;

// Draw the save and load dialogs (a box at columns 10..60, rows 10..20) and
// save the whole screen into the 4096-byte buffer; the caller's attribute,
// window and cursor come back.
void draw_disk_write_screen(screen_buffer& scr_ptr);
void draw_disk_read_screen(screen_buffer& scr_ptr);

// Builds the image of p and saves it under filename (at most 59
// characters, changed in place when the user types another name). The file
// it replaces is never lost: the new bytes take its place only once they
// are all on disk. Channels and systems the image leaves out are named on
// the help line first. Returns 0.
int write_to_disk(char* filename, personality& p, unsigned char* image);

// True when the file at host_name (the system's name, links followed) is a
// data file of this radio: exactly 2048 bytes with the reference bytes of
// its header. Such a file is never replaced by anything but a data file.
bool holds_data_file(const char* host_name);

// Reads a data file into image and decodes it into p. Returns 0 after ESC
// or a load, 1 after a file of the wrong size (p is then unchanged).
int read_from_disk(char* filename, personality& p, unsigned char* image);

// The build every image that leaves the program goes through (the save and
// the radio's programming): builds the image of p (its frequencies and
// tones moved to what the radio makes) and writes the dump "eeprom.dum".
// 0 built; 1 the repeater table does not fit: "EEPROM size exceeded. Reduce
// number of channels or systems" on the help line and a key, no dump.
int build_image(personality& p, unsigned char* image);

// The load every image that comes in goes through (the data file and the
// radio's read): decodes image into p. 0 decoded; 1 refused, p unchanged:
// the first reason the radio could not take it on the help line, the beep
// and a key.
int load_image(const unsigned char* image, personality& p);
