/*
 * Records what is done to units and answers questions about it, over a backend that is either an
 * SQLite file or a PostgreSQL server. open connects, settles the schema version and, for
 * recording, proves that the write lock can be had. Writes then go begin_job, record for each
 * operation, end_job; images and units are stored in the transaction of the operation that names
 * them. One mutex guards the connection and the count of missed operations, so a callback run by a
 * query must not call back into the same register. Reading covers history, images, export and a
 * consistency check.
 */
#include "register/shop_register.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <unordered_map>
#include <utility>

#include "platform/text_format.h"
#include "register/register_postgres.h"
#include "register/register_schema.h"
#include "register/register_time.h"

namespace {

// The login name of the user running the program, or the user id when the
// system has no name for it.
std::string operator_name() {
    // The strings of entry point into this buffer, so the name is copied out before the buffer
    // goes.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // An unknown user is no error to getpwuid_r: it returns 0 and leaves found null.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return found->pw_name;
    return text_format("uid %u", static_cast<unsigned>(getuid()));
}

std::string host_name() {
    // Zeros throughout and one byte held back keep the name terminated even when it is cut short.
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) return "";
    return name;
}

// An empty hash must become NULL: the image columns are foreign keys, where NULL means no image
// but an empty text would have to name a row.
register_value text_or_null(const std::string& text) {
    return text.empty() ? register_value{} : register_value{text};
}

// Ends a transaction: committed when everything in it went well, undone
// otherwise.
register_status finish(register_backend& db, register_status st, std::string& why) {
    // A commit that fails is rolled back as well, and so is a begin that failed, so a backend's
    // rollback must bear having no transaction open. why keeps the words of the failure, as
    // rollback reports nothing.
    if (st == register_status::ok) st = db.commit(why);
    if (st != register_status::ok) db.rollback();
    return st;
}

// The id of the row of table (the register's own name, never outside
// text) whose uid is uid.
register_status id_by_uid(register_backend& db, const char* table, const std::string& uid,
                          std::int64_t& id, std::string& why) {
    // Asking by uid gives the right id whether the insert before it made the row or found it
    // already there.
    bool found = false;
    const register_status st = db.query(
        std::string("SELECT id FROM ") + table + " WHERE uid = ?", {uid},
        [&](const register_row& r) {
            id = register_int(r.front());
            found = true;
            return false;
        },
        why);
    if (st != register_status::ok || found) return st;
    why = std::string("no row of ") + table + " with the uid " + uid + " after its insert";
    return register_status::failed;
}

// The operations as history shows them, without their job's command and
// their unit's names: those come from the small tables, read once into
// memory, so the rows come straight from one index (operations_history)
// with no lookup in another table for each.
constexpr const char* history_select =
    "SELECT o.id, o.time_ms, o.job_id, o.unit_id, o.phase, o.port, o.device, o.result,"
    " o.before_sha256, o.after_sha256, o.duration_ms, o.address FROM operations o";

// The text columns of history_select, from the fifth on, in its order.
constexpr std::string history_entry::*history_texts[] = {
    &history_entry::phase,  &history_entry::port,          &history_entry::device,
    &history_entry::result, &history_entry::before_sha256, &history_entry::after_sha256,
};

// The command of every job, and the fleet and name of every unit, by id.
struct history_names {
    std::unordered_map<std::int64_t, std::string> commands;
    std::unordered_map<std::int64_t, std::pair<std::string, std::string>> units;
};

// Has to run in the same read transaction as the operations it serves, or a job recorded in
// between would be missing from the map and its operations left out.
register_status read_names(register_backend& db, history_names& names, std::string& why) {
    register_status st = db.query(
        "SELECT id, command FROM jobs", {},
        [&](const register_row& r) {
            names.commands[register_int(r[0])] = register_text(r[1]);
            return true;
        },
        why);
    if (st != register_status::ok) return st;
    return db.query(
        "SELECT id, fleet, name FROM units", {},
        [&](const register_row& r) {
            names.units[register_int(r[0])] = {register_text(r[1]), register_text(r[2])};
            return true;
        },
        why);
}

// A value's text into text, which keeps its room (register_text's rule).
void text_into(const register_value& v, std::string& text) {
    if (const auto* s = std::get_if<std::string>(&v))
        text.assign(*s);
    else if (const auto* b = std::get_if<register_blob>(&v))
        text.assign(b->bytes);
    else if (const auto* n = std::get_if<std::int64_t>(&v))
        text = std::to_string(*n);
    else
        text.clear();
}

// A row of history_select into e, whose strings keep their room from the
// row before. False for an operation whose job is not there (a damaged
// register), which history leaves out; one whose unit is not there has
// no fleet and no name.
bool entry_of(const register_row& r, const history_names& names, history_entry& e) {
    // The indexes follow the column order of history_select; a change there must be made here and
    // in history_texts too.
    e.id = register_int(r[0]);
    e.time_ms = register_int(r[1]);
    e.job = register_int(r[2]);
    const auto command = names.commands.find(e.job);
    // e is already partly overwritten here, so after false it must not be used; the next row sets
    // it afresh.
    if (command == names.commands.end()) return false;
    e.command.assign(command->second);
    // An operation recorded without a unit has NULL here, which is not looked up.
    const auto unit =
        register_is_null(r[3]) ? names.units.end() : names.units.find(register_int(r[3]));
    if (unit == names.units.end()) {
        e.fleet.clear();
        e.unit.clear();
    } else {
        e.fleet.assign(unit->second.first);
        e.unit.assign(unit->second.second);
    }
    // Columns 4 to 9 are the six texts, 10 the duration and 11 the address.
    std::size_t at = 4;
    for (std::string history_entry::*text : history_texts) text_into(r[at++], e.*text);
    e.duration_ms = register_int(r[at++]);
    // -1 stands for no address, the counterpart of the NULL that record_in_transaction stores for
    // a negative one.
    e.address = static_cast<int>(register_int(r[at], -1));
    return true;
}

// A column that names an image, a job or a unit, and what the check says
// of a row whose reference is missing.
struct reference {
    const char *table, *column;
    const char *target, *target_column;
    const char* what;  // the row's id, then the value it names
};

// One entry for each REFERENCES in the schema; a new one there needs a line here to be checked.
// Each message must hold exactly two %s, as check uses it as a format with two strings.
constexpr reference references[] = {
    {"operations", "before_sha256", "images", "sha256", "operation %s: its image before, %s, is missing"},
    {"operations", "after_sha256", "images", "sha256", "operation %s: its image after, %s, is missing"},
    {"operations", "job_id", "jobs", "id", "operation %s: its job %s is missing"},
    {"operations", "unit_id", "units", "id", "operation %s: its unit %s is missing"},
    {"jobs", "template_sha256", "images", "sha256", "job %s: its template image, %s, is missing"},
};

// The tables as export gives them, each with its columns.
struct exported_table {
    const char* name;
    std::vector<std::string> columns;
};

// A table comes after those it refers to, so rows inserted in this order find their references
// present. The first column of each is also its sort key in export_all, and a column added by a
// migration has to be added here to be exported.
const std::vector<exported_table>& exported_tables() {
    static const std::vector<exported_table> tables = {
        {"images", {"sha256", "bytes"}},
        {"units", {"id", "fleet", "name", "ltr_ids", "serial"}},
        {"jobs",
         {"id", "uid", "command", "command_line", "template_sha256", "operator", "host",
          "started_ms", "ended_ms"}},
        {"operations",
         {"id", "uid", "job_id", "time_ms", "port", "device", "unit_id", "phase", "before_sha256",
          "after_sha256", "result", "duration_ms", "address"}},
    };
    return tables;
}

}  // namespace

// Gives 64 lower-case hex digits, or an empty string when the digest fails. Each byte takes two
// digits, so 0x0a is "0a".
std::string register_sha256(const unsigned char* data, std::size_t size) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    std::string hex;
    if (EVP_Digest(data, size, digest, &length, EVP_sha256(), nullptr) == 1)
        for (unsigned int i = 0; i < length; ++i) hex += text_format("%02x", digest[i]);
    return hex;
}

// 16 random bytes make 32 hex digits. An empty result means there was no randomness to be had, and
// begin_job and record refuse it rather than store a uid that could repeat.
std::string register_new_uid() {
    unsigned char bits[16];
    if (RAND_bytes(bits, sizeof bits) != 1) return {};
    std::string hex;
    for (const unsigned char b : bits) hex += text_format("%02x", b);
    return hex;
}

bool register_prefix_ok(std::string& prefix, std::string& why) {
    for (char& c : prefix) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) {
            why = "'" + prefix + "' is no hash prefix: hex digits only";
            return false;
        }
        // Stored hashes are lower case and compared as text, so "AB12" has to become "ab12" to
        // match. The caller's string is changed in place, even when the length is refused
        // afterwards.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // 64 digits are a whole SHA-256.
    if (prefix.size() < register_prefix_min || prefix.size() > 64) {
        why = text_format("'%s' is no hash prefix: give %zu to 64 hex digits", prefix.c_str(),
                          register_prefix_min);
        return false;
    }
    return true;
}

// The order of the steps matters: the version is known before anything is written, so a newer
// register, another program's database or an empty one opened for reading is refused untouched.
// reg is set only at the end; on any earlier return the connection closes with db.
register_status shop_register::open(const std::string& path, register_access access,
                                    std::unique_ptr<shop_register>& reg, std::string& why,
                                    int busy_timeout_ms) {
    std::unique_ptr<register_backend> db;
    const bool server = register_is_uri(path);
    register_status st = server ? open_postgres_register(path, access, db, why)
                                : open_sqlite_register(path, access, busy_timeout_ms, db, why);
    int version = 0;
    if (st == register_status::ok) st = db->schema_version(version, why);
    // Only a file has the given time-out, so a server's own words stay. The wait is shown in whole
    // seconds, at least one: 5000 ms gives 5 s, and 300 ms gives 1 s and not 0.
    if (st == register_status::busy && !server)
        why = text_format("locked by another process for more than %d s",
                          busy_timeout_ms / 1000 > 0 ? busy_timeout_ms / 1000 : 1);
    // The backend's refusal of another program's database already says enough; other reasons get
    // this frame around them.
    if (st == register_status::not_register && why.find("another program") == std::string::npos)
        why = "not a register (" + why + ")";
    if (st != register_status::ok) return st;
    const int current = register_schema_current();
    if (version > current) {
        why = text_format("a register of a newer version of qor (schema %d; this one reads up to %d)",
                          version, current);
        return register_status::newer_schema;
    }
    // Without this, merely looking at an empty database would migrate it into a register.
    if (access == register_access::read && version == 0) {
        why = "holds no register yet (nothing has been recorded in it)";
        return register_status::not_found;
    }
    // Reading needs write access too when the schema is old, since the migration below runs for
    // both kinds of access.
    if ((access == register_access::record || version < current) && !db->writable()) {
        why = access == register_access::record
                  ? "cannot be written"
                  : text_format("an older register (schema %d) that cannot be written to bring it "
                                "up to date",
                                version);
        return register_status::read_only;
    }
    // Done before the migration because SQLite cannot change to WAL inside a transaction.
    if (access == register_access::record) st = db->share_among_writers(why);
    if (st == register_status::ok && version < current)
        st = register_migrate(*db, version, current, why);
    // To record, the write lock must be had now, not at the first radio.
    if (st == register_status::ok && access == register_access::record) {
        // An empty transaction: begin waits for the lock, finish gives it back at once.
        st = db->begin(why);
        st = finish(*db, st, why);
    }
    // Asked again, since the switch, the migration and the trial transaction may each have met a
    // lock after the first test.
    if (st == register_status::busy && !server)
        why = text_format("locked by another process for more than %d s",
                          busy_timeout_ms / 1000 > 0 ? busy_timeout_ms / 1000 : 1);
    if (st == register_status::read_only) why = "cannot be written (" + why + ")";
    if (st != register_status::ok) return st;
    // The name is kept in its shown form, so a password in a URI does not get into messages
    // through it.
    reg = std::make_unique<shop_register>(register_place_shown(path), std::move(db));
    return register_status::ok;
}

shop_register::shop_register(std::string name, std::unique_ptr<register_backend> db)
    : name_(std::move(name)), db_(std::move(db)) {}

int shop_register::missed() const {
    // The count is changed by record under the same mutex, perhaps on another thread.
    std::lock_guard<std::mutex> l(m_);
    return missed_;
}

// Belongs inside the caller's transaction, with m_ held. image must point to register_image_bytes
// readable bytes, or be null for no image, which leaves sha256 empty and stores nothing.
register_status shop_register::store_image(const unsigned char* image, std::string& sha256,
                                           std::string& why) {
    sha256.clear();
    if (image == nullptr) return register_status::ok;
    sha256 = register_sha256(image, register_image_bytes);
    const std::string bytes(reinterpret_cast<const char*>(image), register_image_bytes);
    // The hash is the key, so an image seen before costs no second row and is no error.
    return db_->execute(
        "INSERT INTO images (sha256, bytes) VALUES (?, ?) ON CONFLICT (sha256) DO NOTHING",
        {sha256, register_blob{bytes}}, why);
}

// Adds the unit or refreshes it, and gives its id; a unit without a name is not stored and its id
// stays NULL, which the operation then carries.
register_status shop_register::store_unit(const register_unit& unit, register_value& id,
                                          std::string& why) {
    id = register_value{};
    if (unit.name.empty()) return register_status::ok;
    // A serial number once known stays when a later run does not give one.
    register_status st = db_->execute(
        "INSERT INTO units (fleet, name, ltr_ids, serial) VALUES (?, ?, ?, ?)"
        " ON CONFLICT (fleet, name) DO UPDATE SET ltr_ids = excluded.ltr_ids,"
        " serial = COALESCE(excluded.serial, units.serial)",
        {unit.fleet, unit.name, unit.ltr_ids, text_or_null(unit.serial)}, why);
    if (st != register_status::ok) return st;
    // The insert may have updated an existing row, so the id is looked up by the unique pair of
    // fleet and name.
    return db_->query("SELECT id FROM units WHERE fleet = ? AND name = ?", {unit.fleet, unit.name},
                      [&](const register_row& r) {
                          id = r.front();
                          return false;
                      },
                      why);
}

register_status shop_register::begin_job(const register_job_start& start, std::int64_t& job,
                                         std::string& why) {
    std::lock_guard<std::mutex> l(m_);
    // Made before the transaction begins, so a failure here leaves nothing to undo.
    const std::string uid = register_new_uid();
    if (uid.empty()) {
        why = "no random bits for the job's uid";
        return register_status::failed;
    }
    std::string template_sha;
    register_status st = db_->begin(why);
    // The image goes in first because the job's template_sha256 refers to it.
    if (st == register_status::ok) st = store_image(start.template_image, template_sha, why);
    // Run again under the same uid, the insert adds nothing and the id is
    // the first one's.
    if (st == register_status::ok)
        st = db_->execute(
            "INSERT INTO jobs (uid, command, command_line, template_sha256, operator, host,"
            " started_ms) VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT (uid) DO NOTHING",
            {uid, start.command, start.command_line, text_or_null(template_sha), operator_name(),
             host_name(), start.started_ms != 0 ? start.started_ms : register_now_ms()},
            why);
    // Read before the commit, so job may be set even when the commit then fails; it counts only if
    // the result is ok.
    if (st == register_status::ok) st = id_by_uid(*db_, "jobs", uid, job, why);
    return finish(*db_, st, why);
}

// Expects m_ to be held. It begins and ends its own transaction and keeps no state between calls,
// so record can run it again as a whole with the same uid.
register_status shop_register::record_in_transaction(const register_operation& op,
                                                     const std::string& uid, std::string& why) {
    std::string before, after;
    register_value unit_id;
    register_status st = db_->begin(why);
    // The two images in the order of their hashes: two writers storing the
    // same two images (one's before the other's after) on a server then
    // wait for each other in one order and never deadlock.
    const bool after_first = op.before && op.after &&
                             register_sha256(op.after, register_image_bytes) <
                                 register_sha256(op.before, register_image_bytes);
    // With before hashing to "c3..." and after to "1a...", after is stored first. With only one
    // image there is no order to keep.
    if (after_first) {
        if (st == register_status::ok) st = store_image(op.after, after, why);
        if (st == register_status::ok) st = store_image(op.before, before, why);
    } else {
        if (st == register_status::ok) st = store_image(op.before, before, why);
        if (st == register_status::ok) st = store_image(op.after, after, why);
    }
    // Images and unit come before the operation, whose foreign keys point to them.
    if (st == register_status::ok) st = store_unit(op.unit, unit_id, why);
    // Adding a half rounds to the nearest millisecond: 1.2346 s is 1234.6, then 1235.1, cut to
    // 1235.
    const auto duration_ms = static_cast<std::int64_t>(op.duration_s * 1000.0 + 0.5);
    // 0 means no time was given. The operation is taken to have just ended, so its start is now
    // less its duration: one of 2000 ms ending at 10:00:05 is put at 10:00:03.
    const std::int64_t time_ms = op.time_ms != 0 ? op.time_ms : register_now_ms() - duration_ms;
    if (st == register_status::ok)
        st = db_->execute(
            "INSERT INTO operations (uid, job_id, time_ms, port, device, unit_id, phase,"
            " before_sha256, after_sha256, result, duration_ms, address)"
            " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (uid) DO NOTHING",
            {uid, op.job, time_ms, op.port, op.device, unit_id, op.phase, text_or_null(before),
             text_or_null(after), op.result, duration_ms,
             op.address >= 0 ? register_value{static_cast<std::int64_t>(op.address)}
                             : register_value{}},
            why);
    return finish(*db_, st, why);
}

register_status shop_register::record(const register_operation& op, std::string& why) {
    // An empty uid is not tested here; the other record refuses it and counts the operation as
    // missed.
    return record(op, register_new_uid(), why);
}

register_status shop_register::record(const register_operation& op, const std::string& uid,
                                      std::string& why) {
    std::lock_guard<std::mutex> l(m_);
    if (uid.empty()) {
        why = "no random bits for the operation's uid";
        ++missed_;
        return register_status::failed;
    }
    // The uid is fixed before the first try, and the unique index on it makes the insert of a
    // second try do nothing if the first one did get through.
    register_status st = record_in_transaction(op, uid, why);
    // A server lost: one new connection (in a bounded time) and the
    // operation once more, as a whole transaction of its own under the
    // same uid, so that one whose commit did reach the server before the
    // connection went is not recorded twice.
    if (st == register_status::lost) {
        // Kept apart so that the first failure stays in why, with the reconnection's reason added
        // after it.
        std::string again;
        st = db_->reconnect(again);
        // The second try's result is final: a connection lost again is not made a third time.
        if (st == register_status::ok)
            st = record_in_transaction(op, uid, why);
        else
            why += "; " + again;
    }
    // Counted once for the operation, however many tries it took.
    if (st != register_status::ok) ++missed_;
    return st;
}

register_status shop_register::end_job(std::int64_t job, std::string& why) {
    std::lock_guard<std::mutex> l(m_);
    // A single statement needs no transaction around it. A job whose end_job never ran keeps NULL
    // in ended_ms.
    return db_->execute("UPDATE jobs SET ended_ms = ? WHERE id = ?", {register_now_ms(), job},
                        why);
}

// Builds the query and its values side by side: each `?` added to sql has its value added to
// params in the same step, and that order must hold. each_entry runs with m_ held and the read
// transaction open, so it must not call this register again.
register_status shop_register::history(const history_filter& filter,
                                       const std::function<bool(const history_entry&)>& each_entry,
                                       std::string& why) {
    std::string sql = history_select;
    std::vector<register_value> params;
    // Leads in the next condition: WHERE as long as there is none, AND once the units have been
    // asked for.
    const char* joint = " WHERE ";
    // The units first, through their own index, then their operations
    // through theirs: a unit's history never scans the whole register.
    if (!filter.units.empty() || !filter.fleet.empty()) {
        // Two units and a fleet give: WHERE o.unit_id IN (SELECT id FROM units WHERE name IN (?,
        // ?) AND fleet = ?). Operations without a unit are left out, as NULL is in no list.
        sql += " WHERE o.unit_id IN (SELECT id FROM units WHERE ";
        if (!filter.units.empty()) {
            sql += "name IN (";
            for (std::size_t i = 0; i < filter.units.size(); ++i) {
                sql += i == 0 ? "?" : ", ?";
                params.emplace_back(filter.units[i]);
            }
            sql += ")";
        }
        if (!filter.fleet.empty()) {
            sql += filter.units.empty() ? "fleet = ?" : " AND fleet = ?";
            params.emplace_back(filter.fleet);
        }
        sql += ")";
        joint = " AND ";
    }
    // INT64_MIN stands for no lower bound; any other value, 0 and negative ones included, is a
    // real time.
    if (filter.since_ms != INT64_MIN) {
        sql += joint;
        sql += "o.time_ms >= ?";
        params.emplace_back(filter.since_ms);
    }
    // The id settles the order of operations within the same millisecond, and the pair is how the
    // history index begins, so it can be read backwards without sorting.
    sql += " ORDER BY o.time_ms DESC, o.id DESC";
    // A limit of 0 means the whole history.
    if (filter.limit > 0) {
        sql += " LIMIT ?";
        params.emplace_back(static_cast<std::int64_t>(filter.limit));
    }
    std::lock_guard<std::mutex> l(m_);
    // One read transaction, so that the names and the operations are of
    // one moment however other processes record meanwhile.
    register_status st = db_->begin_read(why);
    history_names names;
    if (st == register_status::ok) st = read_names(*db_, names, why);
    // One entry serves all rows so that its strings keep their room; each_entry must copy what it
    // keeps.
    history_entry e;
    // A row without its job is skipped by answering true, which goes on to the next; false from
    // each_entry ends the listing early, and that still counts as ok.
    if (st == register_status::ok)
        st = db_->query(
            sql, params,
            [&](const register_row& r) { return !entry_of(r, names, e) || each_entry(e); }, why);
    if (st == register_status::ok) return db_->commit(why);
    // Ends the read transaction after a failure too, or the next begin on this connection would
    // find it still open.
    db_->rollback();
    return st;
}

register_status shop_register::history(const history_filter& filter,
                                       std::vector<history_entry>& entries, std::string& why) {
    return history(
        filter,
        [&](const history_entry& e) {
            // Entries are added behind what the vector already holds, and are copies because e is
            // overwritten by the next row.
            entries.push_back(e);
            return true;
        },
        why);
}

register_status shop_register::images_with_prefix(const std::string& prefix, std::size_t limit,
                                                  std::vector<std::string>& hashes,
                                                  std::string& why) {
    // A range over the key: every hash that starts with the prefix sorts
    // at or after it and before it with a 'g' added, hex being 0-9 a-f.
    std::lock_guard<std::mutex> l(m_);
    // For "ab12" the range runs from "ab12" up to but not including "ab12g", so "ab12ff..." is in
    // and "ab13..." is out. The prefix must be lower case, as register_prefix_ok leaves it.
    return db_->query(
        "SELECT sha256 FROM images WHERE sha256 >= ? AND sha256 < ? ORDER BY sha256 LIMIT ?",
        {prefix, prefix + "g", static_cast<std::int64_t>(limit)},
        [&](const register_row& r) {
            hashes.push_back(register_text(r.front()));
            return true;
        },
        why);
}

register_status shop_register::fleet_units(const std::string& fleet,
                                           std::vector<register_unit>& units, std::string& why) {
    std::lock_guard<std::mutex> l(m_);
    return db_->query(
        "SELECT name, ltr_ids, serial FROM units WHERE fleet = ? ORDER BY name", {fleet},
        [&](const register_row& r) {
            // The values go into the unit's fields by position: fleet, name, ltr_ids, serial.
            units.push_back({fleet, register_text(r[0]), register_text(r[1]), register_text(r[2])});
            return true;
        },
        why);
}

// Takes the whole hash, not a prefix. bytes is left alone when there is no such image.
register_status shop_register::image(const std::string& sha256, std::string& bytes,
                                     std::string& why) {
    std::lock_guard<std::mutex> l(m_);
    bool found = false;
    const register_status st = db_->query("SELECT bytes FROM images WHERE sha256 = ?", {sha256},
                                          [&](const register_row& r) {
                                              bytes = register_text(r.front());
                                              found = true;
                                              return false;
                                          },
                                          why);
    // A query without rows succeeds, so an absent image has to be told apart from a failed query
    // here.
    if (st == register_status::ok && !found) {
        why = "no image " + sha256 + " in the register";
        return register_status::not_found;
    }
    return st;
}

// The status says whether the check could be carried out; what it finds goes only into problems,
// so ok with a filled list means a damaged register. The mutex is held until the end, and other
// calls wait while every image is read and hashed.
register_status shop_register::check(std::vector<std::string>& problems, std::string& why) {
    std::lock_guard<std::mutex> l(m_);
    register_status st = db_->storage_check(problems, why);
    if (st != register_status::ok) return st;
    st = db_->query("SELECT sha256, bytes FROM images ORDER BY sha256", {},
                    [&](const register_row& r) {
                        const std::string sha = register_text(r[0]);
                        const std::string bytes = register_text(r[1]);
                        const std::string actual = register_sha256(
                            reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
                        // The size is judged first, so an image cut short is reported by its
                        // length and not a second time for its hash.
                        if (bytes.size() != register_image_bytes)
                            problems.push_back(text_format("image %s: %zu bytes, not %zu",
                                                           sha.c_str(), bytes.size(),
                                                           register_image_bytes));
                        else if (actual != sha)
                            problems.push_back("image " + sha + ": its bytes hash to " + actual);
                        return true;
                    },
                    why);
    for (const reference& ref : references) {
        // A query that failed ends the check and its status is returned, with the problems found
        // so far still in the list.
        if (st != register_status::ok) break;
        // Table and column names come from the table above, never from
        // outside; only they are put into the text.
        const std::string sql = text_format(
            "SELECT t.id, t.%s FROM %s t LEFT JOIN %s x ON x.%s = t.%s"
            " WHERE t.%s IS NOT NULL AND x.%s IS NULL ORDER BY t.id",
            ref.column, ref.table, ref.target, ref.target_column, ref.column, ref.column,
            ref.target_column);
        st = db_->query(sql, {},
                        [&](const register_row& r) {
                            problems.push_back(text_format(ref.what, register_text(r[0]).c_str(),
                                                           register_text(r[1]).c_str()));
                            return true;
                        },
                        why);
    }
    return st;
}

// Gives the tables one after another, each row with its column names in the order of its values.
// each_row runs with the mutex held and stops the whole export by returning false, which is still
// ok.
register_status shop_register::export_all(const export_row& each_row, std::string& why) {
    std::lock_guard<std::mutex> l(m_);
    for (const exported_table& t : exported_tables()) {
        std::string sql = "SELECT ";
        for (std::size_t i = 0; i < t.columns.size(); ++i)
            sql += (i == 0 ? "" : ", ") + t.columns[i];
        // Sorted by the key, so the same contents come out in the same order each time.
        sql += " FROM " + std::string(t.name) + " ORDER BY " + t.columns.front();
        // query returns ok for a stop as well as for the end of the rows, so this flag is what
        // keeps the next table from starting.
        bool go_on = true;
        const register_status st = db_->query(
            sql, {},
            [&](const register_row& r) {
                go_on = each_row(t.name, t.columns, r);
                return go_on;
            },
            why);
        if (st != register_status::ok) return st;
        if (!go_on) break;
    }
    return register_status::ok;
}

register_status shop_register::count(counts& c, std::string& why) {
    std::lock_guard<std::mutex> l(m_);
    // One statement for all four, so that the counts are of the same moment.
    return db_->query(
        "SELECT (SELECT count(*) FROM images), (SELECT count(*) FROM units),"
        " (SELECT count(*) FROM jobs), (SELECT count(*) FROM operations)",
        {},
        [&](const register_row& r) {
            c = {register_int(r[0]), register_int(r[1]), register_int(r[2]), register_int(r[3])};
            return false;
        },
        why);
}

// Tells which image each fleet held and since when, oldest first, from a list that must be newest
// first as history gives it. Successive results of A, A, B, A in one fleet yield A, B, A: a repeat
// adds nothing, a return to an earlier image does.
std::vector<held_image> register_held_images(const std::vector<history_entry>& newest_first) {
    std::vector<held_image> held;
    for (auto e = newest_first.rbegin(); e != newest_first.rend(); ++e) {
        // Only an image proven to be in the device counts: one written or compared and found
        // equal, or one read out of it.
        const bool verified =
            e->result == "verified" && (e->phase == "write" || e->phase == "verify");
        const bool read = e->result == "read" && (e->phase == "read" || e->phase == "backup");
        if ((!verified && !read) || e->image_sha256().empty()) continue;
        // Searched from the back, so the fleet's latest image is found even when other fleets'
        // entries lie in between. Operations without a unit have an empty fleet and are followed
        // together as one.
        const auto last = std::find_if(held.rbegin(), held.rend(),
                                       [&](const held_image& h) { return h.fleet == e->fleet; });
        // The earlier entry stays, so its time, job and command are those of the first sighting.
        if (last != held.rend() && last->sha256 == e->image_sha256()) continue;
        held.push_back({e->time_ms, e->job, e->command, e->fleet, e->image_sha256()});
    }
    return held;
}
