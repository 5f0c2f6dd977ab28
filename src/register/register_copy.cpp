#include "register/register_copy.h"

#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/text_format.h"

namespace {

// A table as the copy reads it from the register it copies: its columns in
// the order the copy takes them, its key first (the pages go by it), what
// a row is called in messages, and where its rows are counted.
struct copied_table {
    const char* name;
    const char* key;
    const char* columns;
    const char* row;
    register_copy_table register_copy_counts::*count;
};

constexpr copied_table images_table = {"images", "sha256", "sha256, bytes", "image",
                                       &register_copy_counts::images};
enum image_column { image_sha256, image_bytes };

constexpr copied_table units_table = {"units", "id", "id, fleet, name, ltr_ids, serial", "unit",
                                      &register_copy_counts::units};
enum unit_column { unit_id, unit_fleet, unit_name, unit_ltr_ids, unit_serial };

constexpr copied_table jobs_table = {
    "jobs", "id",
    "id, uid, command, command_line, template_sha256, operator, host, started_ms, ended_ms", "job",
    &register_copy_counts::jobs};
enum job_column {
    job_id,
    job_uid,
    job_command,
    job_command_line,
    job_template,
    job_operator,
    job_host,
    job_started,
    job_ended
};

constexpr copied_table operations_table = {
    "operations", "id",
    "id, uid, job_id, time_ms, port, device, unit_id, phase, before_sha256, after_sha256, result,"
    " duration_ms, address",
    "operation", &register_copy_counts::operations};
enum operation_column {
    op_id,
    op_uid,
    op_job,
    op_time,
    op_port,
    op_device,
    op_unit,
    op_phase,
    op_before,
    op_after,
    op_result,
    op_duration,
    op_address
};

// How a unit or a job goes into the register copied into: its insert,
// which gives the new row's id and nothing when a row with its key is
// there; the column that is filled in where that row lacks it; its key.
struct merged_table {
    const copied_table* table;
    const char* insert;
    const char* filled;
    const char* key;  // as a condition with its parameters
};

constexpr merged_table units_merge = {
    &units_table,
    "INSERT INTO units (fleet, name, ltr_ids, serial) VALUES (?, ?, ?, ?)"
    " ON CONFLICT (fleet, name) DO NOTHING RETURNING id",
    "serial", "fleet = ? AND name = ?"};

constexpr merged_table jobs_merge = {
    &jobs_table,
    "INSERT INTO jobs (uid, command, command_line, template_sha256, operator, host, started_ms,"
    " ended_ms) VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (uid) DO NOTHING RETURNING id",
    "ended_ms", "uid = ?"};

void add(register_copy_counts& into, const register_copy_counts& c) {
    for (const copied_table* t : {&images_table, &units_table, &jobs_table, &operations_table}) {
        (into.*(t->count)).copied += (c.*(t->count)).copied;
        (into.*(t->count)).there += (c.*(t->count)).there;
    }
}

}  // namespace

// The copy itself, with both registers held for its length. The rows of a
// batch go into one transaction of the register copied into; what a row
// refers to and that register may lack (a row recorded into the other
// after the copy passed its table) goes into the same transaction first.
class register_copier {
  public:
    register_copier(shop_register& from, shop_register& to, std::size_t batch,
                    const register_copy_progress& progress, register_copy_counts& counts,
                    register_copy_failure& failure)
        : from_(from),
          to_(to),
          src_(*from.db_),
          dst_(*to.db_),
          batch_(batch > 0 ? batch : 1),
          progress_(progress),
          done_(counts),
          failure_(failure) {}

    register_status run() {
        std::scoped_lock l(from_.m_, to_.m_);
        register_status st = pages(images_table, std::string(), &register_copier::put_image);
        if (st == register_status::ok)
            st = pages(units_table, INT64_MIN, &register_copier::put_unit);
        if (st == register_status::ok) st = pages(jobs_table, INT64_MIN, &register_copier::put_job);
        if (st == register_status::ok)
            st = pages(operations_table, INT64_MIN, &register_copier::put_operation);
        return st;
    }

  private:
    using row_step = register_status (register_copier::*)(const register_row&);

    // The rows of t after the key after, a batch at a time, each batch
    // whole or not at all in the register copied into.
    register_status pages(const copied_table& t, register_value after, row_step step) {
        const std::string sql = text_format("SELECT %s FROM %s WHERE %s > ? ORDER BY %s LIMIT ?",
                                            t.columns, t.name, t.key, t.key);
        for (;;) {
            std::vector<register_row> rows;
            std::string why;
            register_status st =
                register_rows(src_, sql, {after, static_cast<std::int64_t>(batch_)}, rows, why);
            if (st != register_status::ok) return unreadable(st, why);
            if (rows.empty()) return register_status::ok;
            st = dst_.begin(why);
            if (st != register_status::ok) return unwritable(st, why);
            batch_counts_ = {};
            for (const register_row& r : rows) {
                st = (this->*step)(r);
                if (st != register_status::ok) {
                    dst_.rollback();
                    return st;
                }
            }
            st = dst_.commit(why);
            if (st != register_status::ok) {
                dst_.rollback();
                return unwritable(st, why);
            }
            add(done_, batch_counts_);
            if (progress_) progress_(t.name, done_.*(t.count));
            if (rows.size() < batch_) return register_status::ok;
            after = rows.back().front();
        }
    }

    // One row of t by its key; found false when the register copied has
    // none.
    register_status fetch(const copied_table& t, const register_value& key, register_row& row,
                          bool& found) {
        std::vector<register_row> rows;
        std::string why;
        const register_status st = register_rows(
            src_, text_format("SELECT %s FROM %s WHERE %s = ?", t.columns, t.name, t.key), {key},
            rows, why);
        if (st != register_status::ok) return unreadable(st, why);
        found = !rows.empty();
        if (found) row = std::move(rows.front());
        return register_status::ok;
    }

    // Runs a statement on the register copied into; first holds its first
    // row's first value, found whether it gave a row.
    register_status into(const std::string& sql, const std::vector<register_value>& params,
                         register_value& first, bool& found) {
        found = false;
        std::string why;
        const register_status st = dst_.query(
            sql, params,
            [&](const register_row& r) {
                if (!found && !r.empty()) first = r.front();
                found = true;
                return true;
            },
            why);
        return st == register_status::ok ? st : unwritable(st, why);
    }

    register_status into(const std::string& sql, const std::vector<register_value>& params) {
        register_value ignored;
        bool found = false;
        return into(sql, params, ignored, found);
    }

    // The id a row just inserted, or the one there already, goes by.
    register_status id_there(const std::string& sql, const std::vector<register_value>& params,
                             register_value& id) {
        bool found = false;
        const register_status st = into(sql, params, id, found);
        if (st != register_status::ok || found) return st;
        failure_ = {&to_, "cannot be written: a row it took is not there to read back"};
        return register_status::failed;
    }

    void counted(const copied_table& t, bool added) {
        register_copy_table& c = batch_counts_.*(t.count);
        ++(added ? c.copied : c.there);
    }

    register_status put_image(const register_row& r) {
        const std::string sha = register_text(r[image_sha256]);
        const std::string bytes = register_text(r[image_bytes]);
        if (bytes.size() != register_image_bytes ||
            register_sha256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) !=
                sha)
            return damaged("image " + sha + ": its bytes are not the image its hash names");
        register_value ignored;
        bool added = false;
        const register_status st = into(
            "INSERT INTO images (sha256, bytes) VALUES (?, ?) ON CONFLICT (sha256) DO NOTHING"
            " RETURNING sha256",
            {sha, register_blob{bytes}}, ignored, added);
        if (st != register_status::ok) return st;
        counted(images_table, added);
        images_there_.insert(sha);
        return st;
    }

    // A unit the register copied into has already (by fleet and name)
    // keeps its row; only a serial number it lacks is filled in.
    register_status put_unit(const register_row& r) {
        return merged(units_merge, units_, r[unit_id],
                      {r[unit_fleet], r[unit_name], r[unit_ltr_ids], r[unit_serial]},
                      r[unit_serial], {r[unit_fleet], r[unit_name]});
    }

    // A job the register copied into has already (by uid) keeps its row;
    // only an end it lacks (the job was copied while it ran) is filled in.
    register_status put_job(const register_row& r) {
        const std::string what = "job " + register_text(r[job_id]);
        if (register_is_null(r[job_uid])) return damaged(what + " has no uid");
        const register_status st = image_there(r[job_template], what + ": its template image");
        if (st != register_status::ok) return st;
        return merged(jobs_merge, jobs_, r[job_id],
                      {r[job_uid], r[job_command], r[job_command_line], r[job_template],
                       r[job_operator], r[job_host], r[job_started], r[job_ended]},
                      r[job_ended], {r[job_uid]});
    }

    // Puts a unit or a job into the register copied into and keeps its id
    // there under from_id in ids: inserted, or the row there by the same
    // key, with only the value it lacks (filled, unless NULL) filled in.
    register_status merged(const merged_table& m,
                           std::unordered_map<std::int64_t, register_value>& ids,
                           const register_value& from_id, const std::vector<register_value>& values,
                           const register_value& filled, const std::vector<register_value>& key) {
        register_value id;
        bool added = false;
        register_status st = into(m.insert, values, id, added);
        if (st == register_status::ok && !added && !register_is_null(filled)) {
            std::vector<register_value> params = {filled};
            params.insert(params.end(), key.begin(), key.end());
            st = into(text_format("UPDATE %s SET %s = ? WHERE %s AND %s IS NULL", m.table->name,
                                  m.filled, m.key, m.filled),
                      params);
        }
        if (st == register_status::ok && !added)
            st = id_there(text_format("SELECT id FROM %s WHERE %s", m.table->name, m.key), key, id);
        if (st != register_status::ok) return st;
        counted(*m.table, added);
        ids[register_int(from_id)] = id;
        return st;
    }

    register_status put_operation(const register_row& r) {
        const std::string what = "operation " + register_text(r[op_id]);
        if (register_is_null(r[op_uid])) return damaged(what + " has no uid");
        register_value job, unit;
        register_status st =
            there(jobs_, jobs_table, &register_copier::put_job, r[op_job], job, what + ": its job");
        if (st == register_status::ok)
            st = there(units_, units_table, &register_copier::put_unit, r[op_unit], unit,
                       what + ": its unit");
        if (st == register_status::ok) st = image_there(r[op_before], what + ": its image before");
        if (st == register_status::ok) st = image_there(r[op_after], what + ": its image after");
        register_value ignored;
        bool added = false;
        if (st == register_status::ok)
            st = into(
                "INSERT INTO operations (uid, job_id, time_ms, port, device, unit_id, phase,"
                " before_sha256, after_sha256, result, duration_ms, address)"
                " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
                " ON CONFLICT (uid) DO NOTHING RETURNING id",
                {r[op_uid], job, r[op_time], r[op_port], r[op_device], unit, r[op_phase],
                 r[op_before], r[op_after], r[op_result], r[op_duration], r[op_address]},
                ignored, added);
        if (st == register_status::ok) counted(operations_table, added);
        return st;
    }

    // The id in the register copied into of the job or unit whose id is
    // key in the one copied (NULL for NULL): from what the copy has put,
    // or by putting it now.
    register_status there(std::unordered_map<std::int64_t, register_value>& ids,
                          const copied_table& t, row_step put, const register_value& key,
                          register_value& id, const std::string& what) {
        id = register_value{};
        if (register_is_null(key)) return register_status::ok;
        auto at = ids.find(register_int(key));
        if (at == ids.end()) {
            register_row row;
            bool found = false;
            register_status st = fetch(t, key, row, found);
            if (st == register_status::ok && !found)
                return damaged(what + " " + register_text(key) + " is missing");
            if (st == register_status::ok) st = (this->*put)(row);
            if (st != register_status::ok) return st;
            at = ids.find(register_int(key));
        }
        id = at->second;
        return register_status::ok;
    }

    // That the image named by sha (none for NULL) is in the register
    // copied into: put there now unless the copy has put it already.
    register_status image_there(const register_value& sha, const std::string& what) {
        if (register_is_null(sha) || images_there_.count(register_text(sha)) > 0)
            return register_status::ok;
        register_row row;
        bool found = false;
        const register_status st = fetch(images_table, sha, row, found);
        if (st != register_status::ok) return st;
        if (!found) return damaged(what + ", " + register_text(sha) + ", is missing");
        return put_image(row);
    }

    register_status unreadable(register_status st, const std::string& why) {
        failure_ = {&from_, "cannot be read: " + why};
        return st;
    }
    register_status unwritable(register_status st, const std::string& why) {
        failure_ = {&to_, "cannot be written: " + why};
        return st;
    }
    register_status damaged(const std::string& what) {
        failure_ = {&from_, what + " ('qor register check' names all that is wrong with it)"};
        return register_status::failed;
    }

    shop_register& from_;
    shop_register& to_;
    register_backend& src_;
    register_backend& dst_;
    const std::size_t batch_;
    const register_copy_progress& progress_;
    register_copy_counts& done_;
    register_copy_counts batch_counts_;
    register_copy_failure& failure_;
    std::unordered_set<std::string> images_there_;
    // The ids of the units and jobs copied, the other register's by this one's.
    std::unordered_map<std::int64_t, register_value> units_, jobs_;
};

register_status register_copy(shop_register& from, shop_register& to, register_copy_counts& counts,
                              register_copy_failure& failure,
                              const register_copy_progress& progress, std::size_t batch) {
    counts = {};
    failure = {};
    if (&from == &to) {
        failure = {&to, "is the register copied from"};
        return register_status::failed;
    }
    return register_copier(from, to, batch, progress, counts, failure).run();
}
