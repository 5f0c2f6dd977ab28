#include "register/register_postgres.h"

#include <libpq-fe.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/text_format.h"

namespace {

// The type OIDs of the server's built-in types that the register's rows
// hold (pg_type.dat); their numbers never change.
constexpr Oid oid_bool = 16, oid_bytea = 17, oid_char = 18, oid_name = 19, oid_int8 = 20,
              oid_int2 = 21, oid_int4 = 23, oid_text = 25, oid_oid = 26, oid_unknown = 705,
              oid_bpchar = 1042, oid_varchar = 1043, oid_void = 2278;

// The key of the advisory lock that one process's migration holds until
// its transaction ends, so that two never migrate at once: "QORR".
constexpr std::int64_t migration_lock_key = 0x514F5252;

// The table that holds the schema's version and marks the database as a
// register: one row.
constexpr const char* version_table =
    "CREATE TABLE IF NOT EXISTS qor_register ("
    " one BOOLEAN PRIMARY KEY DEFAULT TRUE CHECK (one),"
    " version INTEGER NOT NULL)";

std::uint64_t big_endian(const char* p, std::size_t n) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v = (v << 8) | static_cast<unsigned char>(p[i]);
    return v;
}

// Where the password of a connection URI sits in its text, when it has
// one: after the user's name (user:password@) or in its query
// (?password=...). libpq's own parser decides whether there is one; this
// only finds the text to mask.
struct text_span {
    std::size_t at, length;
};

std::vector<text_span> password_spans(const std::string& uri) {
    std::vector<text_span> spans;
    const std::size_t scheme = uri.find("://");
    if (scheme == std::string::npos) return spans;
    const std::size_t start = scheme + 3;
    // The user's part ends at the first '@' before the host's '/', as
    // libpq reads it (a '?' or '&' in a password is the password's).
    const std::size_t end = uri.find_first_of("@/", start);
    std::size_t host = start;
    if (end != std::string::npos && uri[end] == '@') {
        const std::size_t colon = uri.find(':', start);
        if (colon < end) spans.push_back({colon + 1, end - colon - 1});
        host = end + 1;
    }
    for (std::size_t q = uri.find('?', host); q != std::string::npos;
         q = uri.find('&', q + 1)) {
        const std::size_t key = q + 1;
        const std::size_t equals = uri.find('=', key);
        const std::size_t next = uri.find('&', key);
        if (equals == std::string::npos || equals > next) continue;
        if (uri.compare(key, equals - key, "password") == 0)
            spans.push_back({equals + 1, (next == std::string::npos ? uri.size() : next) - equals - 1});
    }
    return spans;
}

// text with every occurrence of the URI's password text masked.
std::string masked(std::string text, const std::string& uri) {
    for (const text_span& s : password_spans(uri)) {
        if (s.length == 0) continue;
        const std::string secret = uri.substr(s.at, s.length);
        for (std::size_t at = text.find(secret); at != std::string::npos;
             at = text.find(secret, at + 3))
            text.replace(at, secret.size(), "***");
    }
    return text;
}

// Whether libpq reads a password out of the URI. False, with why, when
// libpq cannot read the URI at all.
bool uri_has_password(const std::string& uri, bool& has, std::string& why) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(uri.c_str(), &error);
    if (!options) {
        why = "not a connection URI libpq reads: " +
              masked(error ? error : "out of memory", uri);
        PQfreemem(error);
        if (!why.empty() && why.back() == '\n') why.pop_back();
        return false;
    }
    has = false;
    for (const PQconninfoOption* o = options; o->keyword; ++o)
        if (std::strcmp(o->keyword, "password") == 0 && o->val && *o->val) has = true;
    PQconninfoFree(options);
    return true;
}

// libpq's words on one line: its lines (and the tabs that indent them)
// joined by spaces, without the closing newline.
std::string one_line(const char* text) {
    std::string m;
    for (const char* p = text ? text : ""; *p; ++p) {
        const bool space = *p == '\n' || *p == '\t';
        if (!space)
            m += *p;
        else if (!m.empty() && m.back() != ' ')
            m += ' ';
    }
    while (!m.empty() && m.back() == ' ') m.pop_back();
    return m;
}

std::string message_of(const PGconn* conn) { return one_line(PQerrorMessage(conn)); }

// Where libpq took the connection: the host (or the directory of the
// socket) and the database, as it resolved them.
std::string server_of(const PGconn* conn) {
    const char* host = PQhost(conn);
    const char* port = PQport(conn);
    const char* db = PQdb(conn);
    std::string where = host && *host ? (*host == '/' ? std::string("the socket in ") + host
                                                      : std::string("host ") + host)
                                      : std::string("the default socket");
    if (port && *port && (!host || *host != '/')) where += std::string(" port ") + port;
    return where + ", database " + (db && *db ? db : "(default)");
}

// What a failed statement is to the register, from its SQLSTATE (the
// server's appendix of error codes) and the connection's state.
register_status status_of(PGconn* conn, const PGresult* result) {
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    // An error of libpq's own (no SQLSTATE) may come before libpq has
    // seen the end of the connection: reading what is left tells.
    if (!state && PQstatus(conn) == CONNECTION_OK) PQconsumeInput(conn);
    if (PQstatus(conn) == CONNECTION_BAD) return register_status::lost;
    if (!state) return register_status::failed;
    const std::string s = state;
    // The connection, or the server shutting down under it.
    if (s.compare(0, 2, "08") == 0 || s == "57P01" || s == "57P02" || s == "57P03")
        return register_status::lost;
    if (s == "40001" || s == "40P01" || s == "55P03") return register_status::busy;
    if (s == "25006" || s == "42501") return register_status::read_only;
    return register_status::failed;
}

// A statement's parameters as libpq takes them: integers and bytes in
// binary, text as text, NULL as no value.
class parameters {
  public:
    bool set(const std::vector<register_value>& params, std::string& why) {
        const std::size_t n = params.size();
        types_.assign(n, 0);
        values_.assign(n, nullptr);
        lengths_.assign(n, 0);
        formats_.assign(n, 0);
        integers_.assign(n, {});
        for (std::size_t i = 0; i < n; ++i) {
            const register_value& v = params[i];
            if (const auto* number = std::get_if<std::int64_t>(&v)) {
                const auto u = static_cast<std::uint64_t>(*number);
                for (int b = 0; b < 8; ++b)
                    integers_[i][b] = static_cast<char>(u >> (8 * (7 - b)));
                types_[i] = oid_int8;
                values_[i] = integers_[i].data();
                lengths_[i] = 8;
                formats_[i] = 1;
            } else if (const auto* text = std::get_if<std::string>(&v)) {
                // Text goes as a C string: a NUL in it would cut it short.
                if (text->find('\0') != std::string::npos) {
                    why = "text with a NUL byte in it cannot be stored on the server";
                    return false;
                }
                values_[i] = text->c_str();
            } else if (const auto* blob = std::get_if<register_blob>(&v)) {
                types_[i] = oid_bytea;
                values_[i] = blob->bytes.data();
                lengths_[i] = static_cast<int>(blob->bytes.size());
                formats_[i] = 1;
            }
        }
        return true;
    }

    int count() const { return static_cast<int>(values_.size()); }
    const Oid* types() const { return types_.data(); }
    const char* const* values() const { return values_.data(); }
    const int* lengths() const { return lengths_.data(); }
    const int* formats() const { return formats_.data(); }

  private:
    std::vector<Oid> types_;
    std::vector<const char*> values_;
    std::vector<int> lengths_, formats_;
    std::vector<std::array<char, 8>> integers_;
};

struct result_deleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using result_ptr = std::unique_ptr<PGresult, result_deleter>;

// One value of a row in binary: the same kinds as the file gives.
bool value_of(const PGresult* r, int row, int column, register_value& v, std::string& why) {
    if (PQgetisnull(r, row, column) || PQftype(r, column) == oid_void) {
        v = std::monostate{};
        return true;
    }
    const char* p = PQgetvalue(r, row, column);
    const auto n = static_cast<std::size_t>(PQgetlength(r, row, column));
    switch (PQftype(r, column)) {
        case oid_int8:
        case oid_int4:
        case oid_int2:
        case oid_oid:
        case oid_bool: {
            // Sign-extended from its width.
            const std::uint64_t u = big_endian(p, n);
            const int shift = 64 - 8 * static_cast<int>(n);
            const auto type = PQftype(r, column);
            v = type == oid_oid || type == oid_bool || shift == 0
                    ? static_cast<std::int64_t>(u)
                    : static_cast<std::int64_t>(u << shift) >> shift;
            return true;
        }
        case oid_bytea:
            if (!std::holds_alternative<register_blob>(v)) v = register_blob{};
            std::get<register_blob>(v).bytes.assign(p, n);
            return true;
        case oid_text:
        case oid_varchar:
        case oid_bpchar:
        case oid_name:
        case oid_char:
        case oid_unknown:
            if (!std::holds_alternative<std::string>(v)) v = std::string();
            std::get<std::string>(v).assign(p, n);
            return true;
        default:
            why = text_format("a column of type %u, which the register does not read",
                              static_cast<unsigned>(PQftype(r, column)));
            return false;
    }
}

class postgres_backend : public register_backend {
  public:
    explicit postgres_backend(PGconn* conn) : conn_(conn) {}
    ~postgres_backend() override { PQfinish(conn_); }
    postgres_backend(const postgres_backend&) = delete;
    postgres_backend& operator=(const postgres_backend&) = delete;

    register_status query(const std::string& sql, const std::vector<register_value>& params,
                          const std::function<bool(const register_row&)>& each_row,
                          std::string& why) override {
        parameters p;
        if (!p.set(params, why)) return register_status::failed;
        result_ptr r;
        if (const std::string* name = prepared(sql, p)) {
            r.reset(PQexecPrepared(conn_, name->c_str(), p.count(), p.values(), p.lengths(),
                                   p.formats(), 1));
        } else {
            const std::string text = register_postgres_sql(sql);
            r.reset(PQexecParams(conn_, text.c_str(), p.count(), p.types(), p.values(),
                                 p.lengths(), p.formats(), 1));
        }
        const ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            return failure(r.get(), why);
        const int rows = PQntuples(r.get());
        const int columns = PQnfields(r.get());
        register_row row(static_cast<std::size_t>(columns));
        for (int i = 0; i < rows; ++i) {
            for (int c = 0; c < columns; ++c)
                if (!value_of(r.get(), i, c, row[static_cast<std::size_t>(c)], why))
                    return register_status::failed;
            if (!each_row(row)) break;
        }
        return register_status::ok;
    }

    // READ COMMITTED: two writers record at once, each statement seeing
    // what the other committed; the upserts keep every row once.
    register_status begin(std::string& why) override {
        return execute("BEGIN ISOLATION LEVEL READ COMMITTED", {}, why);
    }
    register_status begin_read(std::string& why) override {
        return execute("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY", {}, why);
    }
    register_status commit(std::string& why) override { return execute("COMMIT", {}, why); }
    void rollback() override {
        const PGTransactionStatusType t = PQtransactionStatus(conn_);
        if (t == PQTRANS_INTRANS || t == PQTRANS_INERROR) {
            std::string ignored;
            execute("ROLLBACK", {}, ignored);
        }
    }

    // Inside a transaction (a migration's) the version is read under the
    // migration lock, which the transaction holds to its end: a second
    // process's migration waits and then sees the first one's version.
    register_status schema_version(int& version, std::string& why) override {
        register_status st = register_status::ok;
        if (PQtransactionStatus(conn_) == PQTRANS_INTRANS)
            st = execute("SELECT pg_advisory_xact_lock(?)", {migration_lock_key}, why);
        // The mark and the other tables in one look at the catalog, of one
        // moment: another process's migration is either wholly in it or
        // not at all.
        std::int64_t marked = 0, tables = 0;
        if (st == register_status::ok)
            st = query("SELECT count(*) FILTER (WHERE c.relname = 'qor_register'"
                       " AND pg_catalog.pg_table_is_visible(c.oid)), count(*)"
                       " FROM pg_catalog.pg_class c"
                       " JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace"
                       " WHERE c.relkind IN ('r', 'p', 'v', 'm', 'f')"
                       " AND n.nspname <> 'information_schema' AND n.nspname NOT LIKE 'pg\\_%'",
                       {},
                       [&](const register_row& r) {
                           marked = register_int(r[0]);
                           tables = register_int(r[1]);
                           return false;
                       },
                       why);
        if (st != register_status::ok) return st;
        if (marked > 0) {
            version = 0;
            return query("SELECT version FROM qor_register", {},
                         [&](const register_row& r) {
                             version = static_cast<int>(register_int(r.front()));
                             return false;
                         },
                         why);
        }
        if (tables == 0) {
            version = 0;
            return register_status::ok;
        }
        why = "a database of another program, not a register";
        return register_status::not_register;
    }

    register_status set_schema_version(int version, std::string& why) override {
        register_status st = execute(version_table, {}, why);
        if (st == register_status::ok)
            st = execute("INSERT INTO qor_register (version) VALUES (?)"
                         " ON CONFLICT (one) DO UPDATE SET version = excluded.version",
                         {static_cast<std::int64_t>(version)}, why);
        return st;
    }

    // What the server can say cheaply: an index of the register's left
    // unusable (a build that failed). The rows' own references are the
    // register's check, the same on every backend.
    register_status storage_check(std::vector<std::string>& problems, std::string& why) override {
        return query("SELECT c.relname FROM pg_catalog.pg_index i"
                     " JOIN pg_catalog.pg_class c ON c.oid = i.indexrelid"
                     " JOIN pg_catalog.pg_class t ON t.oid = i.indrelid"
                     " WHERE NOT (i.indisvalid AND i.indisready)"
                     " AND t.relname IN ('images', 'units', 'jobs', 'operations', 'qor_register')"
                     " AND pg_catalog.pg_table_is_visible(t.oid) ORDER BY c.relname",
                     {},
                     [&](const register_row& r) {
                         problems.push_back("index " + register_text(r.front()) +
                                            " is not usable (REINDEX it)");
                         return true;
                     },
                     why);
    }

    register_status share_among_writers(std::string&) override { return register_status::ok; }

    // Whether this connection may write: not a standby, not a read-only
    // session, and the rights on the register's tables (or, before there
    // are any, on the schema they are to be made in).
    bool writable() const override {
        std::string why;
        bool can = false;
        const register_status st = const_cast<postgres_backend*>(this)->query(
            "SELECT NOT pg_catalog.pg_is_in_recovery()"
            " AND current_setting('transaction_read_only') = 'off'"
            " AND CASE WHEN to_regclass('qor_register') IS NULL"
            " THEN coalesce(has_schema_privilege(current_schema(), 'CREATE'), false)"
            // One right a call: a list of several asks for any of them.
            " ELSE coalesce(has_table_privilege(to_regclass('images'), 'INSERT')"
            " AND has_table_privilege(to_regclass('units'), 'INSERT')"
            " AND has_table_privilege(to_regclass('units'), 'UPDATE')"
            " AND has_table_privilege(to_regclass('jobs'), 'INSERT')"
            " AND has_table_privilege(to_regclass('jobs'), 'UPDATE')"
            " AND has_table_privilege(to_regclass('operations'), 'INSERT'), false) END",
            {},
            [&](const register_row& r) {
                can = register_int(r.front()) != 0;
                return false;
            },
            why);
        return st == register_status::ok && can;
    }

    register_status reconnect(std::string& why) override {
        // The statements prepared on the lost session went with it.
        prepared_.clear();
        PQreset(conn_);
        if (PQstatus(conn_) == CONNECTION_OK) return register_status::ok;
        why = "cannot reach the server again (" + server_of(conn_) + "): " + message_of(conn_);
        return register_status::lost;
    }

  private:
    // The name of the statement prepared on the server for the SQL with
    // parameters of these kinds, prepared now when it is new; nullptr for
    // a statement without parameters (run as it is), or when the cache is
    // full or the server would not prepare it (then it runs unprepared,
    // and any fault shows there).
    const std::string* prepared(const std::string& sql, const parameters& p) {
        if (p.count() == 0) return nullptr;
        std::string key = sql;
        key += '\0';
        for (int i = 0; i < p.count(); ++i) key += std::to_string(p.types()[i]) + ',';
        if (const auto found = prepared_.find(key); found != prepared_.end()) return &found->second;
        if (prepared_.size() >= prepared_most) return nullptr;
        std::string name = "qor_" + std::to_string(prepared_.size() + 1);
        const std::string text = register_postgres_sql(sql);
        result_ptr r(PQprepare(conn_, name.c_str(), text.c_str(), p.count(), p.types()));
        if (!r || PQresultStatus(r.get()) != PGRES_COMMAND_OK) return nullptr;
        return &prepared_.emplace(std::move(key), std::move(name)).first->second;
    }

    // How many statements are kept prepared at most: the register's own
    // are a few dozen.
    static constexpr std::size_t prepared_most = 200;

    register_status failure(const PGresult* r, std::string& why) {
        const register_status st = status_of(conn_, r);
        const char* primary = r ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
        why = primary ? one_line(primary) : message_of(conn_);
        if (st == register_status::lost)
            why = "the connection to the server was lost (" + server_of(conn_) + "): " + why;
        return st;
    }

    PGconn* conn_;
    std::unordered_map<std::string, std::string> prepared_;
};

}  // namespace

bool register_is_uri(const std::string& place) {
    return place.rfind("postgresql://", 0) == 0 || place.rfind("postgres://", 0) == 0;
}

std::string register_place_shown(const std::string& place) {
    if (!register_is_uri(place)) return place;
    std::string shown = place;
    const std::vector<text_span> spans = password_spans(place);
    for (auto s = spans.rbegin(); s != spans.rend(); ++s) shown.replace(s->at, s->length, "***");
    return shown;
}

std::string register_postgres_sql(const std::string& sql) {
    struct word {
        const char* from;
        const char* to;
    };
    static constexpr word words[] = {
        {"INTEGER PRIMARY KEY", "BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"},
        {"BLOB", "BYTEA"},
    };
    std::string out;
    out.reserve(sql.size() + 16);
    int parameter = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < sql.size();) {
        const char c = sql[i];
        if (c == '\'') quoted = !quoted;
        if (!quoted && c == '?') {
            out += '$' + std::to_string(++parameter);
            ++i;
            continue;
        }
        bool turned = false;
        if (!quoted)
            for (const word& w : words) {
                const std::size_t n = std::strlen(w.from);
                const bool starts = i == 0 || !(std::isalnum(static_cast<unsigned char>(sql[i - 1])) ||
                                                sql[i - 1] == '_');
                const bool ends = i + n >= sql.size() ||
                                  !(std::isalnum(static_cast<unsigned char>(sql[i + n])) ||
                                    sql[i + n] == '_');
                if (starts && ends && sql.compare(i, n, w.from) == 0) {
                    out += w.to;
                    i += n;
                    turned = true;
                    break;
                }
            }
        if (turned) continue;
        out += c;
        ++i;
    }
    return out;
}

register_status open_postgres_register(const std::string& uri, register_access,
                                       std::unique_ptr<register_backend>& db, std::string& why) {
    bool has_password = false;
    if (!uri_has_password(uri, has_password, why)) return register_status::failed;
    if (has_password) {
        why = "a password in the URI is refused: keep it in ~/.pgpass (mode 0600) or the file "
              "PGPASSFILE names";
        return register_status::failed;
    }
    // The URI's own settings come last and win: a connect_timeout or an
    // application_name it gives is kept. Over TCP, a server whose host
    // stops answering is given up in seconds rather than the system's
    // quarter of an hour, so a radio's thread recording into it is held no
    // longer than a connect: data unacknowledged for 10 s ends the
    // connection, and so do three unanswered probes of an idle one.
    const std::string timeout = std::to_string(register_connect_timeout_s);
    const char* keywords[] = {"connect_timeout",  "fallback_application_name",
                              "keepalives",       "keepalives_idle",
                              "keepalives_interval", "keepalives_count",
                              "tcp_user_timeout", "dbname",
                              nullptr};
    const char* values[] = {timeout.c_str(), "qor", "1", "5", "2", "3", "10000", uri.c_str(),
                            nullptr};
    PGconn* conn = PQconnectdbParams(keywords, values, 1);
    if (!conn) {
        why = "cannot reach the server: out of memory";
        return register_status::failed;
    }
    auto backend = std::make_unique<postgres_backend>(conn);
    // The server's notices (a table that is there already, a connection
    // about to be cut) are not the user's business: the failures that
    // matter come back as errors.
    PQsetNoticeProcessor(conn, [](void*, const char*) {}, nullptr);
    if (PQstatus(conn) != CONNECTION_OK) {
        why = "cannot reach the server (" + server_of(conn) + "): " + message_of(conn);
        return register_status::failed;
    }
    db = std::move(backend);
    return register_status::ok;
}
