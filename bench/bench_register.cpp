// Register figures: a register of 100,000 operations (500 units in 5
// fleets, 2,000 images, 1,000 jobs), then the real `qor history` over it,
// each run's wall time with its output thrown away (goal under 100 ms), and
// the rate of recording through the register's own calls, one transaction
// an operation, as the radio commands record.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/run_qor.h"
#include "register/shop_register.h"

namespace {

using clock_type = std::chrono::steady_clock;

constexpr int operations = 100000;
constexpr int units = 500;
constexpr int fleets = 5;
constexpr int images = 2000;
constexpr int runs = 7;

double ms_since(clock_type::time_point start) {
    return std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
}

std::vector<unsigned char> image_of(int seed) {
    std::vector<unsigned char> image(register_image_bytes, 0xFF);
    for (int i = 0; i < 16; ++i) image[i] = static_cast<unsigned char>(seed >> (i % 4 * 8));
    return image;
}

// The rows, straight into the tables in one transaction: what a shop's
// years of jobs leave, made in seconds.
bool fill(const std::string& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return false;
    bool ok = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* image = nullptr;
    sqlite3_stmt* unit = nullptr;
    sqlite3_stmt* job = nullptr;
    sqlite3_stmt* op = nullptr;
    ok = ok &&
         sqlite3_prepare_v2(db, "INSERT INTO images VALUES (?, ?)", -1, &image, nullptr) == 0 &&
         sqlite3_prepare_v2(db,
                            "INSERT INTO units (id, fleet, name, ltr_ids) VALUES (?, ?, ?, '101')",
                            -1, &unit, nullptr) == 0 &&
         sqlite3_prepare_v2(db,
                            "INSERT INTO jobs (id, command, command_line, operator, host,"
                            " started_ms, ended_ms) VALUES (?, 'program', 'qor program', 'tech',"
                            " 'bench', ?, ?)",
                            -1, &job, nullptr) == 0 &&
         sqlite3_prepare_v2(db,
                            "INSERT INTO operations (job_id, time_ms, port, device, unit_id, phase,"
                            " after_sha256, result, duration_ms) VALUES (?, ?, '/dev/ttyUSB0',"
                            " '/dev/ttyUSB0', ?, 'write', ?, 'verified', 24000)",
                            -1, &op, nullptr) == 0;
    std::vector<std::string> hashes;
    for (int i = 0; ok && i < images; ++i) {
        const auto bytes = image_of(i);
        hashes.push_back(register_sha256(bytes.data(), bytes.size()));
        sqlite3_bind_text(image, 1, hashes.back().c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_blob(image, 2, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        ok = sqlite3_step(image) == SQLITE_DONE && sqlite3_reset(image) == SQLITE_OK;
    }
    for (int i = 1; ok && i <= units; ++i) {
        const std::string fleet = "Fleet-" + std::to_string(i % fleets);
        const std::string name = "CAB-" + std::to_string(i);
        sqlite3_bind_int(unit, 1, i);
        sqlite3_bind_text(unit, 2, fleet.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(unit, 3, name.c_str(), -1, SQLITE_TRANSIENT);
        ok = sqlite3_step(unit) == SQLITE_DONE && sqlite3_reset(unit) == SQLITE_OK;
    }
    const std::int64_t start = 1700000000000;
    const int per_job = operations / 1000;
    for (int i = 0; ok && i < operations; ++i) {
        const std::int64_t t = start + static_cast<std::int64_t>(i) * 60000;
        if (i % per_job == 0) {
            sqlite3_bind_int(job, 1, i / per_job + 1);
            sqlite3_bind_int64(job, 2, t);
            sqlite3_bind_int64(job, 3, t + per_job * 60000);
            ok = sqlite3_step(job) == SQLITE_DONE && sqlite3_reset(job) == SQLITE_OK;
        }
        sqlite3_bind_int(op, 1, i / per_job + 1);
        sqlite3_bind_int64(op, 2, t);
        sqlite3_bind_int(op, 3, i % units + 1);
        sqlite3_bind_text(op, 4, hashes[static_cast<std::size_t>(i % images)].c_str(), -1,
                          SQLITE_TRANSIENT);
        ok = ok && sqlite3_step(op) == SQLITE_DONE && sqlite3_reset(op) == SQLITE_OK;
    }
    for (sqlite3_stmt* s : {image, unit, job, op}) sqlite3_finalize(s);
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// One run of the program, its output thrown away; its wall time in ms, or
// -1 when it failed.
double timed_run(const std::vector<std::string>& args, const std::string& dir) {
    const auto start = clock_type::now();
    const qor_run r = run_qor(args, dir, "", "/dev/null");
    const double ms = ms_since(start);
    return r.status == 0 ? ms : -1;
}

}  // namespace

int main() {
    char tmpl[] = "/tmp/qor_bench_register_XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    const std::string dir = tmpl;
    const std::string path = dir + "/register.sqlite";
    int status = 0;
    {
        std::unique_ptr<shop_register> reg;
        std::string why;
        if (shop_register::open(path, register_access::record, reg, why) != register_status::ok) {
            std::fprintf(stderr, "bench_register: %s: %s\n", path.c_str(), why.c_str());
            return 1;
        }
    }
    auto start = clock_type::now();
    if (!fill(path)) {
        std::fprintf(stderr, "bench_register: cannot fill %s\n", path.c_str());
        return 1;
    }
    std::printf("register of %d operations made in %.0f ms (%.1f MiB)\n", operations,
                ms_since(start),
                static_cast<double>(std::filesystem::file_size(path)) / (1024.0 * 1024.0));

    struct history_case {
        const char* what;
        std::vector<std::string> args;
    };
    const history_case cases[] = {
        {"all 100,000, table", {"history", "--register", path}},
        {"all 100,000, JSON lines", {"history", "--json", "--register", path}},
        {"one unit (200)", {"history", "CAB-7", "--register", path}},
        {"one fleet (20,000)", {"history", "--fleet", "Fleet-3", "--register", path}},
        {"the last day (1,440)", {"history", "--since", "2024-01-21", "--register", path}},
    };
    std::printf("qor history, median of %d runs (goal under 100 ms):\n", runs);
    for (const history_case& c : cases) {
        std::vector<double> times;
        for (int i = 0; i < runs; ++i) times.push_back(timed_run(c.args, dir));
        std::sort(times.begin(), times.end());
        const double median = times[runs / 2];
        const bool failed = times.front() < 0;
        std::printf("  %-26s %8.1f ms%s\n", c.what, median,
                    failed         ? "  FAILED"
                    : median < 100 ? ""
                                   : "  over the goal");
        if (failed) status = 1;
    }

    // Recording as the radio commands do: one transaction an operation,
    // synced.
    {
        std::unique_ptr<shop_register> reg;
        std::string why;
        if (shop_register::open(path, register_access::record, reg, why) != register_status::ok)
            return 1;
        register_job_start job_start;
        job_start.command = "program";
        std::int64_t job = 0;
        reg->begin_job(job_start, job, why);
        constexpr int recorded = 500;
        const auto image = image_of(images + 1);
        start = clock_type::now();
        for (int i = 0; i < recorded; ++i) {
            register_operation op;
            op.job = job;
            op.port = op.device = "/dev/ttyUSB0";
            op.unit = {"Fleet-1", "CAB-" + std::to_string(i % units + 1), "101", ""};
            op.phase = "write";
            op.after = image.data();
            op.result = "verified";
            if (reg->record(op, why) != register_status::ok) status = 1;
        }
        const double ms = ms_since(start);
        std::printf("recording: %d operations in %.0f ms, %.2f ms each\n", recorded, ms,
                    ms / recorded);
    }
    if (std::getenv("QOR_BENCH_KEEP") == nullptr)
        std::filesystem::remove_all(dir);
    else
        std::printf("kept %s\n", path.c_str());
    return status;
}
