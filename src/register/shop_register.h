// The shop's register: every image read from or written to a radio, per
// radio, with the jobs and the operations that moved it. Recording is a
// few calls for the radio commands (begin_job, record as each radio's
// phase ends, end_job); the reading commands ask history, the images and
// the check. Every call is safe from any thread: one operation is one
// transaction, so a process killed at any moment leaves whole rows only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "register/register_backend.h"
#include "register/register_sqlite.h"

// The bytes of an image the register keeps.
inline constexpr std::size_t register_image_bytes = 2048;

// How long a writer waits for another before the register counts as locked.
inline constexpr int register_busy_timeout_ms = 5000;

// A unit as the register knows it: its fleet (or customer), its name, its
// LTR IDs as text ("101", "101 (channels 2, 5), 33 (channel 3)") and its
// radio's serial number when known.
struct register_unit {
    std::string fleet;
    std::string name;
    std::string ltr_ids;
    std::string serial;
};

struct register_job_start {
    std::string command;       // program, read, verify or restore
    std::string command_line;  // as typed, the words joined by spaces
    // The template image (register_image_bytes), or nullptr for a read.
    const unsigned char* template_image = nullptr;
    std::int64_t started_ms = 0;  // 0: now
};

// One radio's phase, as it ended.
struct register_operation {
    std::int64_t job = 0;
    std::int64_t time_ms = 0;  // when the phase started; 0: now less the duration
    std::string port;          // as the user named it
    std::string device;        // the device it names
    register_unit unit;        // unit.name empty: no unit
    std::string phase;         // backup, write, verify or read
    // What the radio held before the phase, and after it (the image written
    // or read); each register_image_bytes, or nullptr when not known.
    const unsigned char* before = nullptr;
    const unsigned char* after = nullptr;
    std::string result;  // the log's result word: "verified", "verify mismatch", ...
    double duration_s = 0;
    int address = -1;  // the first differing address; -1 none
};

struct history_filter {
    std::vector<std::string> units;  // empty: every unit (and operations without one)
    std::string fleet;               // empty: every fleet
    std::int64_t since_ms = INT64_MIN;
    std::size_t limit = 0;           // 0: all
};

// One operation as history shows it.
struct history_entry {
    std::int64_t id = 0;
    std::int64_t time_ms = 0;
    std::int64_t job = 0;
    std::string command;
    std::string phase;
    std::string port;
    std::string device;
    std::string fleet;  // empty without a unit
    std::string unit;
    std::string result;
    std::string before_sha256;
    std::string after_sha256;
    std::int64_t duration_ms = 0;
    int address = -1;
    // The image written or read: the one after the phase, or the one before
    // when no other is known.
    const std::string& image_sha256() const {
        return after_sha256.empty() ? before_sha256 : after_sha256;
    }
};

// The shortest prefix of a hash that `qor image` takes.
inline constexpr std::size_t register_prefix_min = 6;

class shop_register {
  public:
    // Opens the register at path. Refused, with why (words that follow the
    // file's name), and the file unchanged: no database, another program's
    // database, a newer schema, one that cannot be written (to record, or
    // to bring an older one up to date), one locked past the time-out. To
    // record, the file and its directory are made when missing; to read,
    // a missing file is register_status::not_found and is not made.
    static register_status open(const std::string& path, register_access access,
                                std::unique_ptr<shop_register>& reg, std::string& why,
                                int busy_timeout_ms = register_busy_timeout_ms);

    // Any backend, already open (for backends other than the file).
    shop_register(std::string name, std::unique_ptr<register_backend> db);

    const std::string& name() const { return name_; }

    // A job: its row, with the operator (the login name) and the host.
    register_status begin_job(const register_job_start& start, std::int64_t& job,
                              std::string& why);
    // One radio's phase, in its own transaction: its images (each stored
    // once), its unit (made, or its IDs and serial brought up to date) and
    // its row. A failure is counted in missed().
    // Each operation has a uid of its own, made here.
    register_status record(const register_operation& op, std::string& why);
    // The same under the uid the caller made (register_new_uid): recorded
    // again under the same uid, the operation is still one row.
    register_status record(const register_operation& op, const std::string& uid, std::string& why);
    register_status end_job(std::int64_t job, std::string& why);
    // Operations that could not be recorded since the register was opened.
    int missed() const;

    // The operations, newest first, each handed to each_entry as it comes
    // (false stops); an entry lives until the next comes, one kept is copied.
    register_status history(const history_filter& filter,
                            const std::function<bool(const history_entry&)>& each_entry,
                            std::string& why);
    // The same, collected.
    register_status history(const history_filter& filter, std::vector<history_entry>& entries,
                            std::string& why);
    // The hashes of the stored images that start with prefix (lower-case
    // hex), in order; at most limit of them.
    register_status images_with_prefix(const std::string& prefix, std::size_t limit,
                                       std::vector<std::string>& hashes, std::string& why);
    // The units of fleet, by name, each with its LTR IDs and serial.
    register_status fleet_units(const std::string& fleet, std::vector<register_unit>& units,
                                std::string& why);
    // A stored image's bytes; not_found when there is none.
    register_status image(const std::string& sha256, std::string& bytes, std::string& why);
    // What is wrong with the register: the database's own check, every
    // image's bytes against its hash (and its length), every operation's
    // and job's images present. Empty when sound.
    register_status check(std::vector<std::string>& problems, std::string& why);

    // How many rows each table holds.
    struct counts {
        std::int64_t images = 0, units = 0, jobs = 0, operations = 0;
    };
    register_status count(counts& c, std::string& why);

    // Every row of every table, table by table in the order that names
    // come before what refers to them (images, units, jobs, operations);
    // each with its column names. each_row returns false to stop.
    using export_row = std::function<bool(const std::string& table,
                                          const std::vector<std::string>& columns,
                                          const register_row& row)>;
    register_status export_all(const export_row& each_row, std::string& why);

  private:
    // A copy between two registers reads one's tables and writes the
    // other's (register_copy.h).
    friend class register_copier;

    register_status store_image(const unsigned char* image, std::string& sha256,
                                std::string& why);
    register_status store_unit(const register_unit& unit, register_value& id, std::string& why);
    // One attempt at recording op under uid, in one transaction; run
    // again with the same uid (after a lost connection), it adds nothing.
    register_status record_in_transaction(const register_operation& op, const std::string& uid,
                                          std::string& why);

    std::string name_;
    std::unique_ptr<register_backend> db_;
    mutable std::mutex m_;
    int missed_ = 0;
};

// An image a unit's radio came to hold, as an operation showed it.
struct held_image {
    std::int64_t time_ms = 0;  // of the operation
    std::int64_t job = 0;
    std::string command;
    std::string fleet;
    std::string sha256;
};

// What a unit's radio held, oldest first, from its history (newest first,
// as history gives it): each image a verified write (its write or verify
// phase) or a whole read (a read, or the backup before a write) showed.
// An image shown again with no other between is one entry, at its first
// showing; every fleet's are taken apart, so one unit's name in two fleets
// never makes one story.
std::vector<held_image> register_held_images(const std::vector<history_entry>& newest_first);

// A new uid for a job or an operation: 128 random bits in lower-case hex;
// empty when the system gives no random bits.
std::string register_new_uid();

// The SHA-256 of bytes in lower-case hex.
std::string register_sha256(const unsigned char* data, std::size_t size);

// Whether text is a prefix a hash can be looked up by: 6 to 64 hex digits.
// False with why otherwise. Upper-case digits are taken as lower.
bool register_prefix_ok(std::string& prefix, std::string& why);
