// What the doctor looks at of this machine: files under a root, "/" or a
// stand-in tree (QOR_SYSROOT) the tests build, read and never changed.
// Paths are given as the system names them ("/dev/ttyUSB0",
// "/proc/812/comm"); the view finds them under its root.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

struct system_view {
    std::string root = "/";
    // The lock directory, a path of this machine (not under the root):
    // QOR_LOCK_DIR, or /var/lock under the root.
    std::string lock_dir = "/var/lock";

    // Where a system path is found: under the root.
    std::string place(const std::string& path) const;
    // The entries of a directory but "." and "..", sorted; empty when it
    // cannot be read.
    std::vector<std::string> names(const std::string& dir) const;
    // Whether a directory can be listed.
    bool can_list(const std::string& dir) const;
    // The whole of a small file; false when it cannot be read.
    bool read_text(const std::string& path, std::string& text) const;
    // The first line of a file, empty when it cannot be read.
    std::string first_line(const std::string& path) const;
    // What a link holds; empty when path is no link.
    std::string link_text(const std::string& path) const;
    // The path after its last component's links are followed, in the
    // root's own terms: an absolute target is under the root, a relative
    // one beside the link.
    std::string resolved(const std::string& path) const;
    // stat of the path once its links are followed; false when missing.
    bool status(const std::string& path, struct stat& st) const;
    // Where a sysfs link leads, every link on the way followed (sysfs
    // links are relative), in the root's terms; empty when nowhere.
    std::string sys_directory(const std::string& path) const;
};

// "a/b/../c" made "a/c", "." parts and repeated slashes dropped.
std::string normal_path(const std::string& path);
