// The directory services the file screens need: a search over the ordinary
// files of a directory with DOS-style date and time stamps, the ordinary
// file test, and the current directory; and what a name stands for once
// its links are followed, to tell two names of one file.
#pragma once

#include <sys/types.h>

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

// The name a path finally stands for once its symbolic links are followed,
// whether a file is there yet or not (a dangling link names the file a
// write through it would make). With passed, every name on the way, the
// path first. False for a loop of links or a link that cannot be read.
bool final_link_target(const std::string& path, std::string& out,
                       std::vector<std::string>* passed = nullptr);

// What a name stands for, so that two names of one file are told as one
// whatever the way they name it: a file that is there (through links,
// hard links and /proc/self/fd/N alike), or for a name not yet a file, the
// directory that would hold it and its last part.
struct file_identity {
    enum class kind { unknown, file, new_name } what = kind::unknown;
    dev_t dev = 0;  // of the file, or of the directory of a new name
    ino_t ino = 0;
    mode_t mode = 0;   // the file's type and permissions
    dev_t rdev = 0;    // the device a device file stands for
    std::string last;  // a new name's last part
};

// The identity of the file path names; unknown when neither the file nor
// the directory it would be in can be told.
file_identity identity_of(const std::string& path);

// The identity of the file an open descriptor refers to.
file_identity identity_of_descriptor(int fd);

// True when both identities are known and stand for one file (or one name
// not yet a file).
bool same_identity(const file_identity& a, const file_identity& b);

// The descriptor a name stands for: N for /dev/fd/N, /proc/self/fd/N or
// this process's /proc/PID/fd/N (and /dev/stdout, /dev/stderr and
// /dev/stdin, links to them), whether named outright or through links;
// -1 for any other name.
int descriptor_named_by(const std::string& path);
