// The register in one SQLite file: WAL, so that readers never wait for a
// writer and several qor processes on one bench can record at once;
// foreign keys on; a busy time-out before a lock counts as trouble. The
// file is marked as a register (its application id), so another
// program's database is never taken for an empty register.
#pragma once

#include <memory>
#include <string>

#include "register/register_backend.h"

// What the register is opened for: to be read (a missing file is not made,
// nothing is written) or to record into (the file and its directory are
// made when missing).
enum class register_access { read, record };

// The application id that marks a register among SQLite files: "QORR".
inline constexpr int register_application_id = 0x514F5252;

// Opens the file. On success db holds the connection; otherwise why says
// what stands in the way, in words that follow the file's name. A file that
// is refused is not changed.
register_status open_sqlite_register(const std::string& path, register_access access,
                                     int busy_timeout_ms, std::unique_ptr<register_backend>& db,
                                     std::string& why);
