#include "files/disk_directory.h"

#include <cstring>
#include <string>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/directory.h"
#include "ui/keys.h"
#include "ui/text_functions.h"

namespace {

constexpr const char* header_format = "The current directory is %s\n";
constexpr int header_text_len = 25;  // "The current directory is "
// The header must end before the last column: a full row would push the
// list one row down and the prompt off the page.
constexpr int header_room = screen_cols - 1 - header_text_len;
constexpr int files_per_page = 21;
// The longest name that leaves room on its row for the date and the time;
// a longer one would wrap and push the page past the last row.
constexpr std::size_t name_room = 39;

// The name as the listing shows it: control characters as '?', a name too
// long for its row cut, with "..." at its end.
std::string shown_name(const std::string& name) {
    std::string s = name;
    for (char& c : s)
        if (static_cast<unsigned char>(c) < ' ' || c == 0x7F) c = '?';
    if (s.size() > name_room) s = s.substr(0, name_room - 3) + "...";
    return s;
}

void write_file_line(const found_file& f) {
    const dos_stamp_parts s = dos_stamp_decode(f.ff_fdate, f.ff_ftime);
    console::print("\n%-20s", shown_name(utf8_to_cp437(f.name)).c_str());
    console::print("\t%u/%u/%u", s.month, s.day, s.year_since_1900);
    console::print("\t\t%02d:%02d:%02d", s.hours, s.minutes, s.seconds);
}

// One page: the header, up to 21 files, the prompt and a key. Returns true
// when the search ran out of files on this page.
bool show_page(const char* cur_dir, directory_search& search) {
    console::clear_window();
    console::print(header_format, cur_dir);
    bool done_flag = false;
    for (int i = 0; i < files_per_page && !done_flag; ++i) {
        found_file f;
        if (search.next(f))
            write_file_line(f);
        else
            done_flag = true;
    }
    console::write_text("\n\nType a key to continue...");
    read_char();
    return done_flag;
}

}  // namespace

void shown_directory(const char* path, char* cur_dir) {
    std::size_t len = std::strlen(path);
    if (len <= static_cast<std::size_t>(header_room)) {
        std::strcpy(cur_dir, path);
        return;
    }
    std::strcpy(cur_dir, "...");
    std::strcpy(cur_dir + 3, path + len - (header_room - 3));
}

int disk_dir() {
    text_info ti_save;
    console::get_text_info(&ti_save);
    screen_buffer tmp_screen;
    save_whole_screen(tmp_screen);
    paint_whole_screen(blue);
    char cur_dir[cur_dir_max + 1];
    shown_directory(utf8_to_cp437(current_directory()).c_str(), cur_dir);
    directory_search search(".");
    // The page layout counts on the whole screen; the colours are the
    // current ones.
    console::window(1, 1, screen_cols, screen_rows);
    while (!show_page(cur_dir, search)) {
    }
    restore_text_info(ti_save);
    restore_whole_screen(tmp_screen);
    return 0;
}
