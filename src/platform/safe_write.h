// Writing a whole file so that a failure never costs the file it replaces:
// the bytes go to a temporary file in the same directory, are synced, and
// only then take the old file's place.
#pragma once

#include <cstddef>

enum class save_result {
    saved,          // the file holds the bytes, on disk
    cannot_create,  // no file could be made there; nothing was touched
    write_failed,   // writing failed; the old file, if any, is as it was
};

// Replaces the file at path with size bytes of data. A file that is
// replaced keeps its permissions (and its owner where the system allows);
// a symbolic link stays a link and the file it names is replaced. An empty
// name, a directory, a device or a file the user may not write is refused
// as cannot_create.
save_result replace_file(const char* path, const unsigned char* data, std::size_t size);
