#include "register/register_schema.h"

namespace {

// The first register: the images, the units, the jobs and their
// operations. Times are milliseconds since 1970 in UTC, so that ordering
// and "since" never depend on a time zone; durations in milliseconds.
constexpr const char* schema_1[] = {
    "CREATE TABLE images ("
    " sha256 TEXT PRIMARY KEY,"
    " bytes BLOB NOT NULL)",
    "CREATE TABLE units ("
    " id INTEGER PRIMARY KEY,"
    " fleet TEXT NOT NULL,"
    " name TEXT NOT NULL,"
    " ltr_ids TEXT NOT NULL,"
    " serial TEXT,"
    " UNIQUE (fleet, name))",
    "CREATE TABLE jobs ("
    " id INTEGER PRIMARY KEY,"
    " command TEXT NOT NULL,"
    " command_line TEXT NOT NULL,"
    " template_sha256 TEXT REFERENCES images (sha256),"
    " operator TEXT NOT NULL,"
    " host TEXT NOT NULL,"
    " started_ms BIGINT NOT NULL,"
    " ended_ms BIGINT)",
    "CREATE TABLE operations ("
    " id INTEGER PRIMARY KEY,"
    " job_id BIGINT NOT NULL REFERENCES jobs (id),"
    " time_ms BIGINT NOT NULL,"
    " port TEXT NOT NULL,"
    " device TEXT NOT NULL,"
    " unit_id BIGINT REFERENCES units (id),"
    " phase TEXT NOT NULL,"
    " before_sha256 TEXT REFERENCES images (sha256),"
    " after_sha256 TEXT REFERENCES images (sha256),"
    " result TEXT NOT NULL,"
    " duration_ms BIGINT NOT NULL,"
    " address BIGINT)",
    "CREATE INDEX operations_job ON operations (job_id)",
    nullptr,
};

// What `qor history` asks: the newest first, of all, of some units, of a
// fleet's units, from a time on.
constexpr const char* schema_2[] = {
    "CREATE INDEX operations_time ON operations (time_ms, id)",
    "CREATE INDEX operations_unit_time ON operations (unit_id, time_ms, id)",
    "CREATE INDEX units_fleet ON units (fleet, name)",
    nullptr,
};

// The whole history newest first straight from one index: every column
// history shows is in it, so a long listing never looks into the table.
constexpr const char* schema_3[] = {
    "CREATE INDEX operations_history ON operations (time_ms, id, job_id, unit_id, phase, port,"
    " device, result, before_sha256, after_sha256, duration_ms, address)",
    nullptr,
};

// A unique id for every job and every operation, the same in every
// register a row is copied into, so that a copy, or a transaction run again
// after a lost connection, never makes a second row. New rows get 128
// random bits in hex; the rows a register already holds get one made from
// the row itself: a job its host, its start and its id, an operation its
// job's uid and its own id (the integers last, so that no two rows' uids
// can read alike whatever a host is called).
constexpr const char* schema_4[] = {
    "ALTER TABLE jobs ADD COLUMN uid TEXT",
    "UPDATE jobs SET uid = 'legacy:' || host || ':' || started_ms || ':' || id",
    "ALTER TABLE operations ADD COLUMN uid TEXT",
    "UPDATE operations SET uid = COALESCE((SELECT j.uid FROM jobs j WHERE j.id ="
    " operations.job_id), 'legacy:no job ' || job_id) || ':' || id",
    "CREATE UNIQUE INDEX jobs_uid ON jobs (uid)",
    "CREATE UNIQUE INDEX operations_uid ON operations (uid)",
    nullptr,
};

constexpr register_migration migrations[] = {
    {1, schema_1},
    {2, schema_2},
    {3, schema_3},
    {4, schema_4},
};

}  // namespace

int register_schema_current() {
    return migrations[std::size(migrations) - 1].version;
}

register_status register_migrate(register_backend& db, int from, int target, std::string& why) {
    for (const register_migration& m : migrations) {
        if (m.version <= from || m.version > target) continue;
        register_status st = db.begin(why);
        // Another process may have taken the same step while this one
        // waited for the lock.
        int now = 0;
        if (st == register_status::ok) st = db.schema_version(now, why);
        if (st == register_status::ok && now >= m.version) {
            st = db.commit(why);
            if (st != register_status::ok) db.rollback();
            if (st != register_status::ok) return st;
            continue;
        }
        for (const char* const* s = m.statements; st == register_status::ok && *s; ++s)
            st = db.execute(*s, {}, why);
        if (st == register_status::ok) st = db.set_schema_version(m.version, why);
        if (st == register_status::ok) st = db.commit(why);
        if (st != register_status::ok) {
            db.rollback();
            return st;
        }
    }
    return register_status::ok;
}
