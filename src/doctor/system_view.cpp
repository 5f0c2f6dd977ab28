/*
 * Reads files, directories and links of a tree whose paths are written as if its root were "/".
 * File accesses put the root in front through place, and paths handed back are in the tree's own
 * terms, so they can be passed in again. For status, links are followed by link_text, normal_path
 * and resolved, since the system would take an absolute target from the machine's own root.
 * sys_directory lets realpath follow the links and then takes the root off again.
 */
#include "doctor/system_view.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Links followed before a path is taken as a loop.
constexpr int most_links = 16;

// A small file's size at most: the files read here are a line or a table.
constexpr std::streamsize most_bytes = 1 << 20;

// "/a/b" gives "/a", "/a" gives "/" and a bare "a" gives ".", so a relative link target can be
// joined to any result.
std::string directory_part(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

// Works on the text alone and looks up no links. The result always starts with a slash: "a/b/../c"
// becomes "/a/c", and an empty path "/".
std::string normal_path(const std::string& path) {
    std::vector<std::string> parts;
    std::stringstream in(path);
    std::string part;
    while (std::getline(in, part, '/')) {
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // A ".." with nothing left to remove is dropped, so "/../x" is "/x" and a link target
            // cannot climb above the root.
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string out;
    for (const std::string& p : parts) out += "/" + p;
    return out.empty() ? "/" : out;
}

std::string system_view::place(const std::string& path) const {
    if (root.empty() || root == "/") return path;
    return root + (path.empty() || path[0] != '/' ? "/" : "") + path;
}

std::vector<std::string> system_view::names(const std::string& dir) const {
    std::vector<std::string> found;
    DIR* d = opendir(place(dir).c_str());
    if (!d) return found;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") found.push_back(name);
    }
    closedir(d);
    // readdir gives entries in no set order; sorting makes the result repeatable.
    std::sort(found.begin(), found.end());
    return found;
}

bool system_view::can_list(const std::string& dir) const {
    DIR* d = opendir(place(dir).c_str());
    if (!d) return false;
    closedir(d);
    return true;
}

bool system_view::read_text(const std::string& path, std::string& text) const {
    std::ifstream in(place(path), std::ios::binary);
    if (!in) return false;
    text.clear();
    char chunk[4096];
    // Reads by chunks until the end instead of asking for the size, which /proc files report as 0.
    // At 1 << 20 bytes, 256 full chunks, reading stops and the text so far counts as a success.
    while (in && static_cast<std::streamsize>(text.size()) < most_bytes) {
        in.read(chunk, sizeof chunk);
        text.append(chunk, static_cast<std::size_t>(in.gcount()));
    }
    return !in.bad();
}

std::string system_view::first_line(const std::string& path) const {
    std::string text;
    if (!read_text(path, text)) return "";
    // Without a newline find gives npos, and substr then returns the whole text.
    return text.substr(0, text.find('\n'));
}

std::string system_view::link_text(const std::string& path) const {
    char target[PATH_MAX];
    const ssize_t n = readlink(place(path).c_str(), target, sizeof target - 1);
    if (n <= 0) return "";
    // readlink writes no terminating zero, so the length must come from n.
    return std::string(target, static_cast<std::size_t>(n));
}

std::string system_view::resolved(const std::string& path) const {
    std::string at = path;
    for (int i = 0; i < most_links; ++i) {
        const std::string target = link_text(at);
        if (target.empty()) break;
        // "../c" held by "/dev/a/b" becomes "/dev/a/../c" and then "/dev/c". The new path may be a
        // link itself, so the loop asks again.
        at = normal_path(target[0] == '/' ? target : directory_part(at) + "/" + target);
    }
    return at;
}

bool system_view::status(const std::string& path, struct stat& st) const {
    // lstat, because resolved has already followed the last component's links inside the root;
    // stat would follow a remaining one by the machine's root.
    return ::lstat(place(resolved(path)).c_str(), &st) == 0;
}

std::string system_view::sys_directory(const std::string& path) const {
    char buf[PATH_MAX];
    if (!realpath(place(path).c_str(), buf)) return "";
    const std::string real = buf;
    if (root.empty() || root == "/") return real;
    char top_buf[PATH_MAX];
    // The root may itself pass through links, so it is resolved too before the two paths are
    // compared.
    if (!realpath(root.c_str(), top_buf)) return "";
    const std::string top = top_buf;
    if (real == top) return "/";
    // A link that leads out of the stand-in tree leads nowhere here.
    if (real.compare(0, top.size() + 1, top + "/") != 0) return "";
    // With top "/tmp/t", "/tmp/t/sys/x" gives "/sys/x". The slash in the comparison above keeps
    // "/tmp/t2" from counting as inside.
    return real.substr(top.size());
}
