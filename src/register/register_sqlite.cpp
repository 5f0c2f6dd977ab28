/*
 * Keeps a register in one SQLite file: open_sqlite_register vets the path, opens the handle and
 * hands over a sqlite_backend that owns it. Queries, the schema version, the journal switch and
 * the integrity check share one path: prepare a statement, bind the values, step, and pass each
 * row to a callback that may stop early. Result codes become a register_status through one table,
 * with the connection's own message as the reason. The handle is opened without SQLite's mutex, so
 * callers must not use it from two threads at once.
 */
#include "register/register_sqlite.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// SQLite's primary result codes and what they are to the register;
// anything else is a failure.
struct code_status {
    int code;
    register_status status;
};

constexpr code_status code_statuses[] = {
    {SQLITE_OK, register_status::ok},
    {SQLITE_DONE, register_status::ok},
    {SQLITE_ROW, register_status::ok},
    {SQLITE_BUSY, register_status::busy},
    {SQLITE_LOCKED, register_status::busy},
    {SQLITE_NOTADB, register_status::not_register},
    {SQLITE_CORRUPT, register_status::not_register},
    {SQLITE_READONLY, register_status::read_only},
    {SQLITE_PERM, register_status::read_only},
};

register_status status_of(int code) {
    // Extended codes carry their primary code in the low byte: SQLITE_BUSY_SNAPSHOT is 517, and
    // 517 & 0xff is 5, SQLITE_BUSY, so it counts as busy.
    for (const code_status& c : code_statuses)
        if (c.code == (code & 0xff)) return c.status;
    return register_status::failed;
}

// A prepared statement, finalized at the end of its scope.
class statement {
  public:
    // A constructor cannot return the failure, so it stays in code() and must be looked at before
    // the statement is used. Only the first statement in sql is compiled; text after it is
    // ignored.
    statement(sqlite3* db, const std::string& sql) {
        code_ = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt_, nullptr);
    }
    // Finalizing null does nothing, so a statement that failed to prepare may end here too.
    ~statement() { sqlite3_finalize(stmt_); }
    // A copy would finalize the same statement twice.
    statement(const statement&) = delete;
    statement& operator=(const statement&) = delete;

    int code() const { return code_; }
    sqlite3_stmt* get() const { return stmt_; }

    // Stops at the first value that cannot be bound and leaves that error in code(), where query
    // reads it.
    int bind(const std::vector<register_value>& params) {
        for (std::size_t i = 0; i < params.size() && code_ == SQLITE_OK; ++i) {
            // SQLite counts parameters from 1: params[0] belongs to the first placeholder.
            const int at = static_cast<int>(i + 1);
            const register_value& v = params[i];
            if (const auto* n = std::get_if<std::int64_t>(&v)) {
                code_ = sqlite3_bind_int64(stmt_, at, *n);
            } else if (const auto* s = std::get_if<std::string>(&v)) {
                // SQLITE_TRANSIENT makes SQLite take its own copy, so the statement does not
                // depend on how long the caller's vector lives.
                code_ = sqlite3_bind_text64(stmt_, at, s->data(), s->size(), SQLITE_TRANSIENT,
                                            SQLITE_UTF8);
            } else if (const auto* b = std::get_if<register_blob>(&v)) {
                // An empty blob stays a blob of no bytes: data() of an empty string is not null,
                // while a null pointer would be bound as NULL.
                code_ = sqlite3_bind_blob64(stmt_, at, b->bytes.data(), b->bytes.size(),
                                            SQLITE_TRANSIENT);
            } else {
                code_ = sqlite3_bind_null(stmt_, at);
            }
        }
        return code_;
    }

    // The current row into r, whose strings keep their room from the row
    // before: a long query spends no allocation on a row like the last.
    void row(register_row& r) const {
        const auto columns = static_cast<std::size_t>(sqlite3_column_count(stmt_));
        r.resize(columns);
        for (std::size_t i = 0; i < columns; ++i) {
            const int c = static_cast<int>(i);
            register_value& v = r[i];
            // The type is asked before the value is fetched, since fetching may convert the value
            // and leave its type undefined.
            switch (sqlite3_column_type(stmt_, c)) {
                case SQLITE_INTEGER:
                    v = static_cast<std::int64_t>(sqlite3_column_int64(stmt_, c));
                    break;
                case SQLITE_NULL:
                    v = std::monostate{};
                    break;
                case SQLITE_BLOB: {
                    // SQLite returns a null pointer for a blob of no bytes, hence the fallback to
                    // an empty text below.
                    const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, c));
                    const auto n = static_cast<std::size_t>(sqlite3_column_bytes(stmt_, c));
                    // Only a change of type makes a new value; otherwise assign reuses the room
                    // the last row left.
                    if (!std::holds_alternative<register_blob>(v)) v = register_blob{};
                    std::get<register_blob>(v).bytes.assign(p ? p : "", p ? n : 0);
                    break;
                }
                // Text comes here, and so does a floating-point value, which is handed on as its
                // text.
                default: {
                    // The text is fetched before its length: fetching may convert the value, and
                    // the length must be that of the converted UTF-8.
                    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, c));
                    const auto n = static_cast<std::size_t>(sqlite3_column_bytes(stmt_, c));
                    if (!std::holds_alternative<std::string>(v)) v = std::string();
                    std::get<std::string>(v).assign(p ? p : "", p ? n : 0);
                    break;
                }
            }
        }
    }

  private:
    sqlite3_stmt* stmt_ = nullptr;
    int code_;
};

class sqlite_backend : public register_backend {
  public:
    explicit sqlite_backend(sqlite3* db) : db_(db) {}
    // Also closes a handle whose opening failed, and accepts null.
    ~sqlite_backend() override { sqlite3_close_v2(db_); }
    sqlite_backend(const sqlite_backend&) = delete;
    sqlite_backend& operator=(const sqlite_backend&) = delete;

    // Ends with ok both when the rows run out and when each_row returns false; leaving the scope
    // finalizes a statement stopped halfway. The same row object serves every step, so a callback
    // must copy what it wants to keep. A statement that yields no rows, such as an INSERT, is done
    // at its first step.
    register_status query(const std::string& sql, const std::vector<register_value>& params,
                          const std::function<bool(const register_row&)>& each_row,
                          std::string& why) override {
        statement s(db_, sql);
        // bind is not reached when preparing failed, so code() tells which of the two went wrong.
        if (s.code() != SQLITE_OK || s.bind(params) != SQLITE_OK) return failure(s.code(), why);
        register_row row;
        for (;;) {
            const int step = sqlite3_step(s.get());
            if (step == SQLITE_DONE) return register_status::ok;
            if (step != SQLITE_ROW) return failure(step, why);
            s.row(row);
            if (!each_row(row)) return register_status::ok;
        }
    }

    // IMMEDIATE takes the write lock at once, so waiting for another writer happens here and not
    // halfway, when a transaction that began by reading tries to write.
    register_status begin(std::string& why) override { return plain("BEGIN IMMEDIATE", why); }
    // A plain BEGIN takes no lock until the first read; from then on the transaction sees one
    // snapshot, whatever others commit.
    register_status begin_read(std::string& why) override { return plain("BEGIN", why); }
    register_status commit(std::string& why) override { return plain("COMMIT", why); }
    void rollback() override {
        // SQLite undoes a transaction by itself after some errors, and begin may have failed
        // before there was one. Autocommit is on in both cases, and a ROLLBACK would only be an
        // error.
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }

    // The version is the file's user_version, once its application id says
    // it is a register; a database with neither and nothing in it is new.
    register_status schema_version(int& version, std::string& why) override {
        std::int64_t id = 0, user = 0, objects = 0;
        register_status st = single("PRAGMA application_id", id, why);
        if (st == register_status::ok) st = single("PRAGMA user_version", user, why);
        if (st == register_status::ok)
            st = single("SELECT count(*) FROM sqlite_master", objects, why);
        if (st != register_status::ok) return st;
        if (id == register_application_id) {
            version = static_cast<int>(user);
            return register_status::ok;
        }
        // All three must be zero: a database with one table but no ids gives 0, 0, 1 and is
        // refused below.
        if (id == 0 && user == 0 && objects == 0) {
            version = 0;
            return register_status::ok;
        }
        // shop_register::open looks for the words "another program" in this message to leave it as
        // it is; change both together.
        why = "a database of another program, not a register";
        return register_status::not_register;
    }

    register_status set_schema_version(int version, std::string& why) override {
        // Pragmas take no parameters; both values are this program's own
        // integers, never outside text.
        register_status st =
            plain("PRAGMA application_id = " + std::to_string(register_application_id), why);
        // Both values live in the file's header and follow the transaction, so in register_migrate
        // they are committed or undone together with the tables.
        if (st == register_status::ok)
            st = plain("PRAGMA user_version = " + std::to_string(version), why);
        return st;
    }

    register_status storage_check(std::vector<std::string>& problems, std::string& why) override {
        auto collect = [&](const register_row& r) {
            const std::string text = register_text(r.empty() ? register_value{} : r.front());
            if (text != "ok") problems.push_back(text);
            return true;
        };
        // The references between the tables are the register's own check,
        // the same on every backend.
        return query("PRAGMA integrity_check", {}, collect, why);
    }

    register_status share_among_writers(std::string& why) override {
        std::string mode;
        const register_status st = query("PRAGMA journal_mode = WAL", {},
                                         [&](const register_row& r) {
                                             mode = register_text(r.front());
                                             return false;
                                         },
                                         why);
        if (st != register_status::ok) return st;
        if (mode == "wal") return register_status::ok;
        // The switch needs the file to itself: another process holds it.
        why = "its journal stays '" + mode + "'; another process holds it";
        return register_status::busy;
    }

    // SQLite answers 1 for read-only and -1 for an unknown database name; only 0 means it can be
    // written.
    bool writable() const override { return sqlite3_db_readonly(db_, "main") == 0; }

    // No SQLite code maps to lost, so the retry in shop_register::record does not start for a
    // file.
    register_status reconnect(std::string& why) override {
        why = "a file has no connection to make again";
        return register_status::failed;
    }

    register_status plain(const std::string& sql, std::string& why) {
        return execute(sql, {}, why);
    }

  private:
    register_status failure(int code, std::string& why) {
        why = sqlite3_errmsg(db_);
        return status_of(code == SQLITE_OK ? sqlite3_errcode(db_) : code);
    }

    // Reads one integer from the first row. With no row value keeps what the caller put in it.
    register_status single(const char* sql, std::int64_t& value, std::string& why) {
        return query(sql, {},
                     [&](const register_row& r) {
                         value = r.empty() ? 0 : register_int(r.front());
                         return false;
                     },
                     why);
    }

    sqlite3* db_;
};

// Makes the directory of a register that is to be written, when missing.
bool make_directory_of(const std::string& path, std::string& why) {
    const std::filesystem::path dir = std::filesystem::path(path).parent_path();
    // A bare name such as "shop.db" has no parent: it goes into the current directory, which needs
    // no making.
    if (dir.empty()) return true;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (!ec) return true;
    why = "cannot make the directory " + dir.string() + ": " + ec.message();
    return false;
}

}  // namespace

register_status open_sqlite_register(const std::string& path, register_access access,
                                     int busy_timeout_ms, std::unique_ptr<register_backend>& db,
                                     std::string& why) {
    struct stat st {};
    const bool exists = stat(path.c_str(), &st) == 0;
    // Only ENOENT means missing. A path that cannot be examined, for lack of permission for one,
    // must not pass for a register yet to be made.
    if (!exists && errno != ENOENT) {
        why = std::string("cannot be opened: ") + std::strerror(errno);
        return register_status::failed;
    }
    if (exists && S_ISDIR(st.st_mode)) {
        why = "a directory, not a register";
        return register_status::not_register;
    }
    if (!exists && access == register_access::read) {
        why = "no register here (nothing has been recorded in it)";
        return register_status::not_found;
    }
    if (!exists && !make_directory_of(path, why)) return register_status::failed;

    // Reading also asks for write access, since an older schema may have to be migrated. SQLite
    // falls back to read-only when the file is protected, which writable() then tells.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (access == register_access::record) flags |= SQLITE_OPEN_CREATE;
    // This SQLite takes a name that starts with "file:" as a URI whose
    // query can change what is opened (mode=memory, another vfs): a name
    // is only ever a file's, so a relative one goes in as "./NAME".
    const std::string name = !path.empty() && path.front() == '/' ? path : "./" + path;
    sqlite3* handle = nullptr;
    const int code = sqlite3_open_v2(name.c_str(), &handle, flags, nullptr);
    // SQLite gives back a handle even for most failed opens; owned from here, it is closed on
    // every return below.
    auto backend = std::make_unique<sqlite_backend>(handle);
    if (code != SQLITE_OK) {
        why = std::string("cannot be opened: ") + (handle ? sqlite3_errmsg(handle) : "out of memory");
        // A code other than SQLITE_OK can still map to ok in the table, and ok would promise a
        // connection that db does not hold.
        return status_of(code) == register_status::ok ? register_status::failed : status_of(code);
    }
    sqlite3_extended_result_codes(handle, 1);
    sqlite3_busy_timeout(handle, busy_timeout_ms);
    // SQLite keeps this setting per connection and ignores a change inside a transaction, so it is
    // made at each opening, before any work.
    const register_status fk = backend->plain("PRAGMA foreign_keys = ON", why);
    if (fk != register_status::ok) return fk;
    db = std::move(backend);
    return register_status::ok;
}
