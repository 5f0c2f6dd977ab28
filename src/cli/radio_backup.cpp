/*
 * Decides whether a backup directory can be used, and creates it in a separate later step.
 * check_backup_dir only looks at the file system: it tests the directory itself or, when it is
 * missing, climbs to the nearest path above that exists. make_backup_dir does the creating and
 * reports its own failures, since the file system can change between the two calls.
 */
#include "cli/radio_backup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "cli/cli.h"
#include "cli/cli_io.h"

namespace {

namespace fs = std::filesystem;

void cannot_make(const std::string& dir, const std::string& why) {
    cli_error(dir, "cannot make the --backup directory: " + why);
}

// The path without the slashes at its end, so that "old/" is made as
// "old"; "/" stays itself.
std::string trimmed(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

}  // namespace

backup_dir_state check_backup_dir(const std::string& dir) {
    struct stat st {};
    if (stat(dir.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) {
            cli_error(dir, "not a directory; --backup names the directory backups go into");
            return backup_dir_state::refused;
        }
        // Adding a file to a directory takes both write and search permission, so both are asked
        // for.
        if (access(dir.c_str(), W_OK | X_OK) != 0) {
            cli_error(dir, text_format("cannot write there: %s", std::strerror(errno)));
            return backup_dir_state::refused;
        }
        return backup_dir_state::ready;
    }
    if (errno != ENOENT && errno != ENOTDIR) {
        cannot_make(dir, std::strerror(errno));
        return backup_dir_state::refused;
    }
    // stat follows links and lstat does not. A path that fails the first and passes the second is
    // a link whose target is missing.
    if (lstat(dir.c_str(), &st) == 0) {
        cannot_make(dir, "it is a link to nothing");
        return backup_dir_state::refused;
    }
    // The nearest directory above that is there must take a new one.
    fs::path above = fs::path(trimmed(dir)).parent_path();
    for (;;) {
        // A relative name such as "old" has an empty parent, which means the current directory.
        // For "a/b/c" with only "a" there, the loop tries "a/b", then stops at "a".
        if (above.empty()) above = ".";
        if (stat(above.c_str(), &st) == 0) break;
        // "." and "/" have nothing further up to try, so a failure there must end the loop.
        if ((errno != ENOENT && errno != ENOTDIR) || above == "." || above == "/") {
            cannot_make(dir, above.string() + ": " + std::strerror(errno));
            return backup_dir_state::refused;
        }
        above = above.parent_path();
    }
    if (!S_ISDIR(st.st_mode)) {
        cannot_make(dir, above.string() + " is not a directory");
        return backup_dir_state::refused;
    }
    if (access(above.c_str(), W_OK | X_OK) != 0) {
        cannot_make(dir, "cannot write in " + above.string() + ": " + std::strerror(errno));
        return backup_dir_state::refused;
    }
    return backup_dir_state::to_make;
}

int make_backup_dir(const std::string& dir) {
    std::error_code ec;
    fs::create_directories(trimmed(dir), ec);
    // An error is ignored when the directory is there after all, for example because another
    // process made it meanwhile.
    if (ec && !fs::is_directory(dir)) {
        cannot_make(dir, ec.message());
        return cli_trouble;
    }
    return cli_ok;
}
