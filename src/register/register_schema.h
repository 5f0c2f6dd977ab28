// The register's tables, as a list of migrations: each takes a register
// from the version before it to its own, in one transaction with the new
// version, so a register is always at one version or the next, never
// between. The list is the same for every backend.
#pragma once

#include <string>

#include "register/register_backend.h"

// One step of the schema: its version and its statements.
struct register_migration {
    int version;
    const char* const* statements;  // ends with nullptr
};

// The version this program writes and reads.
int register_schema_current();

// Brings db from its version up to target (at most the current one), one
// migration at a time. db is not newer than target (the caller refused
// that).
register_status register_migrate(register_backend& db, int from, int target, std::string& why);
