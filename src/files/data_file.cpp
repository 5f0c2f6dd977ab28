#include "files/data_file.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "encoding/eeprom_dump.h"
#include "encoding/eeprom_image.h"
#include "encoding/eeprom_layout.h"
#include "encoding/personality.h"
#include "files/left_out_notice.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/directory.h"
#include "platform/safe_write.h"
#include "ui/keys.h"
#include "ui/screen_text.h"
#include "ui/text_functions.h"

namespace {

// The texts of one direction of the dialog.
struct dialog_texts {
    const char* title;
    const char* instruction;
    const char* hint;
    int action_key;
};

constexpr dialog_texts save_texts = {
    "Write Data to Disk",
    "Type <CR> to change filename. 'W' writes to disk",
    "Type <CR> to select a different filename, 'W' to write",
    'W',
};
constexpr dialog_texts load_texts = {
    "Read Data From Disk",
    "Type <CR> to change filename. 'R' Reads from disk",
    "Type <CR> to select a different filename, 'R' to Read",
    'R',
};

// The messages on row 10 of the dialog; their blanks centre them in the box.
constexpr const char* overwrite_text = "           Overwrite existing file?      ";
constexpr const char* cannot_open_text = "    Cannot open specified file     ";
constexpr const char* cannot_write_text = "    Cannot write specified file    ";
constexpr const char* no_file_text = "           File does not exist!      ";
constexpr const char* not_regular_text = "           Not a regular file!      ";
constexpr const char* directory_text = "          Directory is not writable      ";
constexpr const char* directory_hint =
    "The save needs to write in the file's directory; type any key to continue";

// What the help line says of an image the radio could not take, for the
// data file and the radio's read alike: one text for each reason, in the
// order of image_fault.
constexpr const char* fault_texts[] = {
    "Reference frequency in software does not match input!!!",          // reference_mismatch
    "This image holds more than 50 channels; nothing was changed",      // too_many_channels
    "This image names a trunked system above 99; nothing was changed",  // system_number
    "This image's repeaters run past its end; nothing was changed",     // repeaters_past_end
};
static_assert(std::size(fault_texts) ==
              static_cast<std::size_t>(image_fault::repeaters_past_end) + 1);

const char* fault_message(image_fault fault) {
    const auto at = static_cast<std::size_t>(fault);
    return at < std::size(fault_texts) ? fault_texts[at] : fault_texts[0];
}

constexpr const char* image_size_text = "EEPROM size exceeded. Reduce number of channels or systems";

void draw_dialog(const dialog_texts& t, screen_buffer& scr_ptr) {
    text_info ti;
    console::get_text_info(&ti);
    box(10, 10, 60, 20, light_grey, blue);
    console::window(10, 10, 60, 20);
    const screen_text texts[] = {
        {10, 2, t.title},
        {5, 5, "Enter Filename:"},
        {2, 7, t.instruction},
    };
    draw_screen_texts(texts);
    console::window(1, 1, screen_cols, screen_rows);
    save_whole_screen(scr_ptr);
    restore_text_info(ti);
}

int upper_key() {
    int key = read_char();
    return key < 128 ? std::toupper(key) : key;
}

// One pass of the dialog up to its key: the box, the name and the hint.
int dialog_key(const dialog_texts& t, const char* filename) {
    screen_buffer tmp_screen;
    console::set_text_color(blue);
    console::set_background(cyan);
    console::window(10, 10, 60, 20);
    draw_dialog(t, tmp_screen);
    console::goto_xy(21, 5);
    console::print("%-12s", filename);
    console::goto_xy(21, 5);
    help(t.hint);
    return upper_key();
}

// CR in the dialog: a new name typed over the old one, with echo.
void enter_name(char* filename) {
    console::set_text_color(white);
    console::set_background(black);
    help("Enter filename and (optional) path");
    console::goto_xy(21, 5);
    console::write_text("                         ");
    console::goto_xy(21, 5);
    console::read_line(filename, data_file_name_max);
}

// A message on row 10 of the dialog, white on red, with its hint; returns
// the key that answered it, in upper case.
int dialog_message(const char* text, const char* hint) {
    write_in(2, 10, white, red, text);
    help(hint);
    return upper_key();
}

// Any existing file that is not a directory counts, hidden or not: a dot
// file is never replaced without the question.
bool save_would_replace(const std::string& host_name) {
    struct stat st;
    return !host_name.empty() && stat(host_name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// replace_file refused the name: the directory that must take the new file
// is told apart from the file itself.
void tell_cannot_create(const std::string& host_name) {
    if (directory_not_writable(host_name.c_str()))
        dialog_message(directory_text, directory_hint);
    else
        dialog_message(cannot_open_text, "Type any key to continue");
}

// 'W' in the save dialog; true when the dialog is over.
bool save_step(char* filename, personality& p, unsigned char* image) {
    const std::string host_name = cp437_to_utf8(filename);
    warn_left_out(p, "Not saved: ");
    if (save_would_replace(host_name)) {
        int key = dialog_message(overwrite_text, "Type 'y' to overwrite, any other key to cancel");
        if (key == key_esc) return true;
        if (key != 'Y') return false;
    }
    if (build_image(p, image) != 0) return false;  // the build has told why
    switch (replace_file(host_name.c_str(), image, e2_size)) {
        case save_result::saved:
            return true;
        case save_result::cannot_create:
            tell_cannot_create(host_name);
            return false;
        case save_result::write_failed:
            dialog_message(cannot_write_text, "Type any key to continue");
            return false;
    }
    return false;
}

enum class load_outcome { again, loaded, left, refused };

void refuse_file(const char* hint) {
    help(hint);
    error_beep();
    read_char();
}

// Reads the whole file, one byte more than an image holds, so that a short
// and a long file are both told apart from an image.
load_outcome read_image(std::FILE* f, personality& p, unsigned char* image) {
    unsigned char bytes[e2_size];
    std::size_t got = std::fread(bytes, 1, e2_size, f);
    if (got < e2_size) {
        refuse_file("Input file read error, type a key to continue");
        return load_outcome::refused;
    }
    unsigned char extra;
    if (std::fread(&extra, 1, 1, f) == 1 || std::ferror(f)) {
        refuse_file("Invalid file type, type a key to continue");
        return load_outcome::refused;
    }
    for (int i = 0; i < e2_size; ++i) image[i] = bytes[i];
    return load_image(image, p) == 0 ? load_outcome::loaded : load_outcome::again;
}

// Why a name that is no ordinary file cannot be loaded: something that is
// not a regular file (a directory, a pipe, a device, a loop of links), or
// nothing at all (a hidden file counts as none, as in the listing).
const char* no_load_text(const std::string& host_name) {
    struct stat st;
    if (host_name.empty() || lstat(host_name.c_str(), &st) != 0) return no_file_text;
    if (stat(host_name.c_str(), &st) != 0) return errno == ELOOP ? not_regular_text : no_file_text;
    return S_ISREG(st.st_mode) ? no_file_text : not_regular_text;
}

// 'R' in the load dialog.
load_outcome load_step(const char* filename, personality& p, unsigned char* image) {
    const std::string host_name = cp437_to_utf8(filename);
    if (!is_ordinary_file(host_name.c_str())) {
        int key = dialog_message(no_load_text(host_name), "Type any key to continue");
        return key == key_esc ? load_outcome::left : load_outcome::again;
    }
    std::FILE* f = std::fopen(host_name.c_str(), "rb");
    if (!f) {
        dialog_message(cannot_open_text, "Type any key to continue");
        return load_outcome::again;
    }
    load_outcome outcome = read_image(f, p, image);
    std::fclose(f);
    return outcome;
}

}  // namespace

int build_image(personality& p, unsigned char* image) {
    if (image_build(p, image) != image_build_result::built) {
        help(image_size_text);
        read_char();
        return 1;
    }
    write_eeprom_dump(image);
    return 0;
}

int load_image(const unsigned char* image, personality& p) {
    const std::vector<image_problem> problems = image_problems(image);
    if (!problems.empty()) {
        help(fault_message(problems.front().fault));
        error_beep();
        read_char();
        return 1;
    }
    image_decode(image, p);
    return 0;
}

bool holds_data_file(const char* host_name) {
    struct stat st;
    if (stat(host_name, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != e2_size) return false;
    std::FILE* f = std::fopen(host_name, "rb");
    if (!f) return false;
    unsigned char image[e2_size];
    const bool whole = std::fread(image, 1, e2_size, f) == e2_size;
    std::fclose(f);
    if (!whole) return false;
    return eeprom_layout::reference_bytes_match(image);
}

void draw_disk_write_screen(screen_buffer& scr_ptr) {
    draw_dialog(save_texts, scr_ptr);
}

void draw_disk_read_screen(screen_buffer& scr_ptr) {
    draw_dialog(load_texts, scr_ptr);
}

int write_to_disk(char* filename, personality& p, unsigned char* image) {
    for (;;) {
        int key = dialog_key(save_texts, filename);
        if (key == key_esc) return 0;
        if (key == key_cr)
            enter_name(filename);
        else if (key == save_texts.action_key && save_step(filename, p, image))
            return 0;
    }
}

int read_from_disk(char* filename, personality& p, unsigned char* image) {
    for (;;) {
        int key = dialog_key(load_texts, filename);
        if (key == key_esc) return 0;
        if (key == key_cr) {
            enter_name(filename);
            continue;
        }
        if (key != load_texts.action_key) continue;
        switch (load_step(filename, p, image)) {
            case load_outcome::again:
                break;
            case load_outcome::loaded:
            case load_outcome::left:
                return 0;
            case load_outcome::refused:
                return 1;
        }
    }
}
