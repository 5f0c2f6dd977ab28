// Registers in a temporary directory (real SQLite files; in the server's
// test binary, databases of their own on the tests' PostgreSQL server),
// and the records the tests put in them through the register's own calls.
#pragma once

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <initializer_list>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include "register/register_postgres.h"
#include "register/shop_register.h"
#include "support/environment_guard.h"
#include "support/scratch_dir.h"

namespace register_fixture {

// Where a test's register named name is: the file of that name in dir; in
// the server's test binary, a new database of its own (tests/pg).
std::string register_at(const scratch_dir& dir, const std::string& name);

// SQL straight on a server's database, beside the register: the result,
// or nullptr with why.
inline PGresult* sql_on_server(const std::string& uri, const std::string& sql, std::string& why) {
    PGconn* conn = PQconnectdb(uri.c_str());
    PGresult* r = nullptr;
    if (PQstatus(conn) == CONNECTION_OK) {
        r = PQexec(conn, sql.c_str());
        const ExecStatusType st = PQresultStatus(r);
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
            why = PQresultErrorMessage(r);
            PQclear(r);
            r = nullptr;
        }
    } else {
        why = PQerrorMessage(conn);
    }
    PQfinish(conn);
    return r;
}

// An image of 2048 bytes that differs for every seed.
inline std::vector<unsigned char> image_of(unsigned seed) {
    std::vector<unsigned char> image(register_image_bytes, 0xFF);
    for (std::size_t i = 0; i < 64; ++i)
        image[i] = static_cast<unsigned char>((seed >> (8 * (i % 4))) + i);
    return image;
}

// Runs SQL text straight on the file (or the server's database), beside
// the register: a fixture, or a fault a test makes. Empty, or the
// database's message.
inline std::string sql_on(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    std::string why;
    if (register_is_uri(path)) {
        PQclear(sql_on_server(path, sql, why));
        return why;
    }
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        why = db ? sqlite3_errmsg(db) : "cannot open";
    } else {
        char* message = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK)
            why = message ? message : "failed";
        sqlite3_free(message);
    }
    sqlite3_close(db);
    return why;
}

// Takes a register this program made back to an earlier schema, as an
// older qor would have left it: what each later migration made is taken
// out again, the rows kept. Empty, or SQLite's message.
inline std::string schema_back_to(const std::string& path, int version) {
    struct undo {
        int version;  // the migration undone
        const char* sql;
    };
    constexpr undo undone[] = {
        {4,
         "DROP INDEX jobs_uid; DROP INDEX operations_uid; ALTER TABLE jobs DROP COLUMN uid;"
         " ALTER TABLE operations DROP COLUMN uid;"},
        {3, "DROP INDEX operations_history;"},
        {2, "DROP INDEX operations_time; DROP INDEX operations_unit_time; DROP INDEX units_fleet;"},
    };
    std::string sql = "BEGIN;";
    for (const undo& u : undone)
        if (u.version > version) sql += u.sql;
    return sql_on(path, sql + " PRAGMA user_version = " + std::to_string(version) + "; COMMIT;");
}

// One integer that SQL gives, straight from the file; -1 when it cannot.
inline std::int64_t sql_number(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    std::int64_t n = -1;
    if (register_is_uri(path)) {
        std::string why;
        PGresult* r = sql_on_server(path, sql, why);
        if (r && PQntuples(r) == 1 && !PQgetisnull(r, 0, 0)) n = std::stoll(PQgetvalue(r, 0, 0));
        PQclear(r);
        return n;
    }
    sqlite3_stmt* s = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
        n = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    sqlite3_close(db);
    return n;
}

// A copy of an image that lives as long as the test program, so that an
// operation made from a temporary image still points at its bytes.
inline const unsigned char* kept(const std::vector<unsigned char>& image) {
    static std::deque<std::vector<unsigned char>> images;
    images.push_back(image);
    return images.back().data();
}

// An operation of a job on a port, for a unit of a fleet (no unit when
// unit is empty), with the image after it.
inline register_operation operation(std::int64_t job, std::int64_t time_ms,
                                    const std::string& unit, const std::string& fleet,
                                    const std::vector<unsigned char>& after,
                                    const std::string& phase = "write",
                                    const std::string& result = "verified") {
    register_operation op;
    op.job = job;
    op.time_ms = time_ms;
    op.port = "/dev/ttyUSB0";
    op.device = "/dev/ttyUSB0";
    op.unit = {fleet, unit, unit.empty() ? "" : "101", ""};
    op.phase = phase;
    op.after = kept(after);
    op.result = result;
    op.duration_s = 12.5;
    return op;
}


// A register at a file in a temporary directory, opened to record.
class register_test : public ::testing::Test {
  protected:
    std::string file() const {
        if (place_.empty()) place_ = register_at(dir, "register.sqlite");
        return place_;
    }

    std::unique_ptr<shop_register> open_to_record(int timeout_ms = register_busy_timeout_ms) {
        std::unique_ptr<shop_register> reg;
        std::string why;
        EXPECT_EQ(shop_register::open(file(), register_access::record, reg, why, timeout_ms),
                  register_status::ok)
            << why;
        return reg;
    }

    // A job of the command with its template.
    std::int64_t job(shop_register& reg, const std::string& command = "program",
                     const std::vector<unsigned char>& templ = image_of(0)) {
        register_job_start start;
        start.command = command;
        start.command_line = "qor " + command + " fleet.rad -p /dev/ttyUSB0";
        start.template_image = templ.empty() ? nullptr : templ.data();
        std::int64_t id = 0;
        std::string why;
        EXPECT_EQ(reg.begin_job(start, id, why), register_status::ok) << why;
        return id;
    }

    void record(shop_register& reg, const register_operation& op) {
        std::string why;
        EXPECT_EQ(reg.record(op, why), register_status::ok) << why;
    }

    scratch_dir dir;

  private:
    mutable std::string place_;
};

}  // namespace register_fixture
