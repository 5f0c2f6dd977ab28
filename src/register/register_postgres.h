// The register on a PostgreSQL server, named by a connection URI
// (postgresql://... or postgres://...) and reached through libpq. The
// credentials come from libpq's own sources (~/.pgpass or PGPASSFILE,
// PGPASSWORD, the service file): a URI with a password is refused, and no
// message ever shows one. The SQL the register writes once, with `?`
// placeholders and SQLite's few words of its own, is turned here into
// the server's dialect. The schema's version is kept in a table of its
// own, qor_register, which also marks the database as a register.
#pragma once

#include <memory>
#include <string>

#include "register/register_backend.h"
#include "register/register_sqlite.h"

// Whether a place names a server rather than a file.
bool register_is_uri(const std::string& place);

// The place as it may be shown: a URI with any password in it masked;
// a file's name as it is.
std::string register_place_shown(const std::string& place);

// Seconds a connection (or a reconnection) may take when the URI sets no
// connect_timeout.
inline constexpr int register_connect_timeout_s = 5;

// Connects to the server. On success db holds the connection; otherwise
// why says what stands in the way (the host and the database libpq
// resolved among it, never a password).
register_status open_postgres_register(const std::string& uri, register_access access,
                                       std::unique_ptr<register_backend>& db, std::string& why);

// The register's SQL in the server's dialect: `?` becomes $1, $2, ...;
// an `INTEGER PRIMARY KEY` an identity of BIGINT; BLOB becomes BYTEA.
std::string register_postgres_sql(const std::string& sql);
