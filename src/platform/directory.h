// The directory services the file screens need: a search over the ordinary
// files of a directory with DOS-style date and time stamps, the ordinary
// file test, and the current directory.
#pragma once

#include <cstddef>
#include <ctime>
#include <string>
#include <vector>

// DOS directory stamps. Date: bits 0-4 day, 5-8 month, 9-15 year - 1980.
// Time: bits 0-4 seconds / 2, 5-10 minutes, 11-15 hours.
unsigned short dos_date(const std::tm& local);
unsigned short dos_time(const std::tm& local);
// The parts of the two stamps again, as the listing shows them: the year
// counted from 1900, seconds in whole steps of two.
struct dos_stamp_parts {
    unsigned year_since_1900, month, day;
    int hours, minutes, seconds;
};
dos_stamp_parts dos_stamp_decode(unsigned short date, unsigned short time);
// The stamps of a moment, in local time; moments outside the years the
// stamps can hold (1980..2107) are held at the nearest end.
void dos_stamps(std::time_t t, unsigned short* date, unsigned short* time);

// What the search gives for one file.
struct found_file {
    std::string name;
    unsigned short ff_fdate;
    unsigned short ff_ftime;
};

// The ordinary files of one directory: regular files (a link counts as the
// file it names) whose name does not start with '.', so no directory,
// hidden file, device, pipe or socket. The files are delivered sorted by
// name, because the order in which the system lists a directory means
// nothing. A directory that cannot be read gives no files.
class directory_search {
  public:
    explicit directory_search(const char* dir = ".");
    // The next file; false when there is none left.
    bool next(found_file& out);

  private:
    std::vector<found_file> files_;
    std::size_t next_ = 0;
};

// True when path names an ordinary file as the search above means it:
// a regular file whose last name part does not start with '.'.
bool is_ordinary_file(const char* path);

// The directory part of a path: "." for a bare name, "/" for a name at the
// root ("a/b.rad" -> "a", "/x" -> "/", "x" -> ".").
std::string directory_of(const std::string& path);

// The current directory as an absolute path; empty when it cannot be told
// (it was removed, for instance).
std::string current_directory();

// True when both paths name one existing file (the same name, or two names
// of one file through links).
bool same_file(const char* a, const char* b);
