// Writing a whole file so that a failure never costs the file it replaces:
// the bytes go to a temporary file in the same directory, are synced, and
// only then take the old file's place.
#pragma once

#include <cstddef>
#include <string>

enum class save_result {
    saved,          // the file holds the bytes, on disk
    cannot_create,  // no file could be made there; nothing was touched
    write_failed,   // writing failed; the old file, if any, is as it was
};

// What becomes of a name that is a symbolic link.
enum class link_handling {
    replace_target,  // the link stays and the file it names is replaced
    replace_link,    // the link itself gives way to the new file
};

// Replaces the file at path with size bytes of data. A file that is
// replaced keeps its permissions (and its owner where the system allows);
// a symbolic link stays a link and the file it names is replaced, unless
// links says the link itself goes (a new file then gets the usual
// permissions). An empty name, a directory, a device or a file the user may
// not write is refused as cannot_create.
save_result replace_file(const char* path, const unsigned char* data, std::size_t size,
                         link_handling links = link_handling::replace_target);

// A replacement in two steps, for outputs that must change together or not
// at all: prepare writes the bytes to a synced temporary file beside the
// file they are for (refusing as replace_file refuses), commit puts it in
// that file's place. One neither committed nor abandoned is abandoned when
// it goes, leaving everything as it was.
class file_replacement {
  public:
    file_replacement() = default;
    ~file_replacement();
    file_replacement(const file_replacement&) = delete;
    file_replacement& operator=(const file_replacement&) = delete;

    // saved when the temporary file holds the bytes, on disk; the errno
    // of a failure is kept.
    save_result prepare(const char* path, const unsigned char* data, std::size_t size,
                        link_handling links = link_handling::replace_target);
    // saved, or write_failed with the errno kept and the old file as it was.
    save_result commit();
    // Removes the temporary file, if one is held.
    void abandon();

  private:
    std::string target_, directory_, temp_;
    int slot_ = -1;
};

// Why a replace_file of path was refused as cannot_create: true when the
// file itself could be replaced but the directory that is to hold it may
// not be written (the temporary file is made there first).
bool directory_not_writable(const char* path, link_handling links = link_handling::replace_target);

// For a program ended by a signal: removes the temporary file a save is
// writing at that moment, if any, so no half-written file is left beside
// the one it was to replace. Only calls a signal handler may make.
void safe_write_remove_on_signal();
