// The seam between the register and its database: open, statements with
// bound parameters, rows back, transactions and the schema's version. The
// register's logic speaks only to this interface; its backends are an
// SQLite file (register_sqlite.h) and a PostgreSQL server
// (register_postgres.h). Every value of a statement is a parameter,
// never text pasted into the SQL. The SQL is written with `?` placeholders
// and the types and upserts both SQLite and PostgreSQL take (TEXT, BIGINT,
// `ON CONFLICT DO NOTHING`, `RETURNING`); where a dialect differs, its
// backend turns the text once, in its own file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

// How a call on the register ended.
enum class register_status {
    ok,
    not_found,     // no register at that place (one that is only to be read is never made)
    not_register,  // the file is not a database, or not a register
    newer_schema,  // made by a later version of this program
    read_only,     // cannot be written
    busy,          // locked by another process past the time-out
    failed,        // any other failure of the database (a full disk among them)
    lost,          // the connection to the server was lost (reconnect() may mend it)
};

// The bytes of a binary value, kept apart from text.
struct register_blob {
    std::string bytes;
};

// One value of a statement or of a row: NULL, an integer, text or bytes.
using register_value = std::variant<std::monostate, std::int64_t, std::string, register_blob>;

using register_row = std::vector<register_value>;

// The integer, text or bytes of a value, with a fallback for NULL (or
// another kind).
std::int64_t register_int(const register_value& v, std::int64_t otherwise = 0);
std::string register_text(const register_value& v);
bool register_is_null(const register_value& v);

class register_backend {
  public:
    virtual ~register_backend() = default;

    // Runs one statement (a query whose rows, if any, are let go). why
    // holds the database's own words on failure.
    register_status execute(const std::string& sql, const std::vector<register_value>& params,
                            std::string& why) {
        return query(sql, params, [](const register_row&) { return true; }, why);
    }
    // Runs one query and hands each row to each_row, which returns false to
    // stop early. A row lives until the next is fetched: one kept is copied.
    virtual register_status query(const std::string& sql,
                                  const std::vector<register_value>& params,
                                  const std::function<bool(const register_row&)>& each_row,
                                  std::string& why) = 0;

    // A transaction that takes the write lock at once, so that two writers
    // wait for each other at the start rather than fail at the end.
    virtual register_status begin(std::string& why) = 0;
    // A transaction that only reads, all of it from one moment however
    // other writers go on meanwhile.
    virtual register_status begin_read(std::string& why) = 0;
    virtual register_status commit(std::string& why) = 0;
    // Ends a transaction that failed; what it held is undone.
    virtual void rollback() = 0;

    // The version of the schema the database holds; 0 for a new one.
    virtual register_status schema_version(int& version, std::string& why) = 0;
    // Sets it, inside the migration's transaction.
    virtual register_status set_schema_version(int version, std::string& why) = 0;

    // The database's own check of its storage: an empty list when sound.
    virtual register_status storage_check(std::vector<std::string>& problems,
                                          std::string& why) = 0;

    // Readies a database known to be a register for several writers at
    // once (SQLite's WAL, which writes the file's header); nothing where
    // the database is a server.
    virtual register_status share_among_writers(std::string& why) = 0;

    // Whether the database can be written through this connection.
    virtual bool writable() const = 0;

    // Connects again after register_status::lost, in a bounded time; a
    // transaction that was open is gone. failed where there is nothing
    // to reconnect to (a file).
    virtual register_status reconnect(std::string& why) = 0;
};

// Collects every row of a query.
register_status register_rows(register_backend& db, const std::string& sql,
                              const std::vector<register_value>& params,
                              std::vector<register_row>& rows, std::string& why);
