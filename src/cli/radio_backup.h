// The directory `qor program --backup DIR` keeps the radios' old images
// in. It is checked with the other files before any port opens, and made
// (with its parents) only once the run starts, so a refused or a dry run
// leaves nothing behind.
#pragma once

#include <string>

enum class backup_dir_state {
    ready,    // a directory that can be written
    to_make,  // not there yet; the nearest directory above it can be written
    refused,  // neither (told)
};

// Whether backups can go into dir; a refusal is told, naming --backup.
backup_dir_state check_backup_dir(const std::string& dir);

// Makes dir and its missing parents. cli_ok, or cli_trouble (told, naming
// --backup).
int make_backup_dir(const std::string& dir);
