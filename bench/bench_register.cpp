// Register figures, on the SQLite file and on a PostgreSQL server side by
// side from one run: 100,000 operations recorded by 8 writers at once (8
// processes, as 8 benches would; each operation one transaction through the
// register's own calls, as the radio commands record), 500 units in 5
// fleets, 2,000 images and 1,000 jobs; then the real `qor history` over
// them, each run's wall time with its output thrown away (goal under
// 100 ms for one unit).
//
// The server is QOR_BENCH_PG when it names one (a postgresql:// URI),
// otherwise one of the bench's own, started in a temporary directory with
// the test suite's server script and stopped at the end.
#include <fcntl.h>
#include <libpq-fe.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/run_qor.h"
#include "register/shop_register.h"

#ifndef QOR_PG_SERVER_SCRIPT
#error "QOR_PG_SERVER_SCRIPT names the script that starts a server of the bench's own"
#endif

namespace {

using clock_type = std::chrono::steady_clock;

constexpr int operations = 100000;
constexpr int writers = 8;
constexpr int units = 500;
constexpr int fleets = 5;
constexpr int images = 2000;
constexpr int per_job = 100;
constexpr int runs = 7;
constexpr std::int64_t first_ms = 1700000000000;  // 2023-11-14; one operation a minute

double ms_since(clock_type::time_point start) {
    return std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
}

std::vector<unsigned char> image_of(int seed) {
    std::vector<unsigned char> image(register_image_bytes, 0xFF);
    for (int i = 0; i < 16; ++i) image[i] = static_cast<unsigned char>(seed >> (i % 4 * 8));
    return image;
}

// One writer's share: every writers-th operation from its own first, in
// jobs of per_job operations; 0 when every one was recorded.
int write_share(const std::string& place, int writer) {
    std::unique_ptr<shop_register> reg;
    std::string why;
    // A bench records an operation every few seconds; these writers record
    // back to back, and SQLite's wait for its lock is not fair to a writer
    // that has waited long: each waits up to a minute, not the 5 s a radio
    // command waits.
    if (shop_register::open(place, register_access::record, reg, why, 60000) !=
        register_status::ok) {
        std::fprintf(stderr, "bench_register: writer %d: %s\n", writer, why.c_str());
        return 1;
    }
    std::vector<std::vector<unsigned char>> pool;
    for (int i = 0; i < images; ++i) pool.push_back(image_of(i));
    std::int64_t job = 0;
    int done = 0;
    for (int i = writer; i < operations; i += writers, ++done) {
        const std::int64_t t = first_ms + static_cast<std::int64_t>(i) * 60000;
        if (done % per_job == 0) {
            if (job != 0) reg->end_job(job, why);
            register_job_start start;
            start.command = "program";
            start.command_line = "qor program --port /dev/ttyUSB" + std::to_string(writer);
            start.template_image = pool[static_cast<std::size_t>(i % images)].data();
            start.started_ms = t;
            if (reg->begin_job(start, job, why) != register_status::ok) {
                std::fprintf(stderr, "bench_register: writer %d: %s\n", writer, why.c_str());
                return 1;
            }
        }
        const int unit = i % units + 1;
        register_operation op;
        op.job = job;
        op.time_ms = t;
        op.port = op.device = "/dev/ttyUSB" + std::to_string(writer);
        op.unit = {"Fleet-" + std::to_string(unit % fleets), "CAB-" + std::to_string(unit), "101",
                   ""};
        op.phase = "write";
        op.before = pool[static_cast<std::size_t>((i + 1) % images)].data();
        op.after = pool[static_cast<std::size_t>(i % images)].data();
        op.result = "verified";
        op.duration_s = 24;
        if (reg->record(op, why) != register_status::ok) {
            std::fprintf(stderr, "bench_register: writer %d: %s\n", writer, why.c_str());
            return 1;
        }
    }
    if (job != 0) reg->end_job(job, why);
    return reg->missed() == 0 ? 0 : 1;
}

// The 8 writers at once; the wall time in ms, or -1 when one failed.
double record_all(const std::string& place) {
    std::vector<pid_t> children;
    const auto start = clock_type::now();
    for (int w = 0; w < writers; ++w) {
        const pid_t pid = fork();
        if (pid == 0) _exit(write_share(place, w));
        if (pid < 0) return -1;
        children.push_back(pid);
    }
    bool ok = true;
    for (const pid_t pid : children) {
        int status = 0;
        ok = waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 && ok;
    }
    const double ms = ms_since(start);
    return ok ? ms : -1;
}

// One run of the program, its output thrown away; its wall time in ms, or
// -1 when it failed.
double timed_run(const std::vector<std::string>& args, const std::string& dir) {
    const auto start = clock_type::now();
    const qor_run r = run_qor(args, dir, "", "/dev/null");
    const double ms = ms_since(start);
    return r.status == 0 ? ms : -1;
}

struct history_case {
    const char* what;
    std::vector<std::string> args;
    bool goal;  // under 100 ms is the goal
};

const history_case history_cases[] = {
    {"one unit (200)", {"history", "CAB-7"}, true},
    {"one fleet (20,000)", {"history", "--fleet", "Fleet-3"}, false},
    {"the last day (1,440)", {"history", "--since", "2024-01-21"}, false},
    {"all 100,000, table", {"history"}, false},
    {"all 100,000, JSON lines", {"history", "--json"}, false},
};

struct backend_figures {
    std::string name;
    std::string place;
    double record_ms = -1;
    std::int64_t rows = -1;
    std::vector<double> history_ms;  // median of each case; -1 failed
};

void measure(backend_figures& b, const std::string& dir) {
    std::string why;
    {
        std::unique_ptr<shop_register> reg;
        if (shop_register::open(b.place, register_access::record, reg, why) !=
            register_status::ok) {
            std::fprintf(stderr, "bench_register: %s: %s\n", b.name.c_str(), why.c_str());
            return;
        }
    }
    b.record_ms = record_all(b.place);
    {
        std::unique_ptr<shop_register> reg;
        shop_register::counts c;
        if (shop_register::open(b.place, register_access::read, reg, why) == register_status::ok &&
            reg->count(c, why) == register_status::ok)
            b.rows = c.operations;
    }
    for (const history_case& c : history_cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--register", b.place});
        std::vector<double> times;
        for (int i = 0; i < runs; ++i) times.push_back(timed_run(args, dir));
        std::sort(times.begin(), times.end());
        b.history_ms.push_back(times.front() < 0 ? -1 : times[runs / 2]);
    }
}

// Runs a program with its arguments, its output into log; true when it
// ended with status 0.
bool run_program(const std::vector<std::string>& args, const std::string& log) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd >= 0) {
            dup2(fd, STDOUT_FILENO);
            dup2(fd, STDERR_FILENO);
        }
        std::vector<char*> argv;
        std::vector<std::string> copies(args);
        for (std::string& a : copies) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv.front(), argv.data());
        _exit(127);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// One statement as the server's own user (the settings below), through
// libpq itself; true when it ran.
bool server_statement(const std::string& uri, const char* sql, std::string& why) {
    PGconn* c = PQconnectdb(uri.c_str());
    bool ok = PQstatus(c) == CONNECTION_OK;
    if (ok) {
        PGresult* r = PQexec(c, sql);
        ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
        PQclear(r);
    }
    if (!ok) why = PQerrorMessage(c);
    PQfinish(c);
    return ok;
}

// The bench's own server, through the test suite's script, with the
// durability a shop's server has (the tests' server turns it off): every
// commit synced, as the SQLite file syncs it.
struct own_server {
    std::string env_file;
    std::string log;
    bool started = false;

    bool start(const std::string& base, std::string& uri, std::string& why) {
        env_file = base + "/server.env";
        log = base + "/server.log";
        if (!run_program({"/bin/bash", QOR_PG_SERVER_SCRIPT, "start", env_file}, log)) {
            why = "the server did not start (" + log + ")";
            return false;
        }
        started = true;
        std::string host, user;
        std::ifstream in(env_file);
        for (std::string line; std::getline(in, line);) {
            const auto eq = line.find('=');
            if (eq == std::string::npos) continue;
            const std::string name = line.substr(0, eq), value = line.substr(eq + 1);
            if (name == "PGHOST") host = value;
            if (name == "PGUSER") user = value;
            if (name == "PGPASSFILE") setenv("PGPASSFILE", value.c_str(), 1);
        }
        const std::string admin = "postgresql:///postgres?host=" + host + "&user=" + user;
        if (!server_statement(admin, "ALTER SYSTEM SET fsync = on", why) ||
            !server_statement(admin, "ALTER SYSTEM SET synchronous_commit = on", why) ||
            !server_statement(admin, "ALTER SYSTEM SET full_page_writes = on", why) ||
            !server_statement(admin, "SELECT pg_reload_conf()", why) ||
            !server_statement(admin, "CREATE DATABASE qor_bench", why))
            return false;
        uri = "postgresql:///qor_bench?host=" + host + "&user=" + user;
        return true;
    }

    void stop() {
        if (!started) return;
        started = false;
        if (!run_program({"/bin/bash", QOR_PG_SERVER_SCRIPT, "stop", env_file}, log))
            std::fprintf(stderr, "bench_register: the server did not stop (%s)\n", log.c_str());
    }

    ~own_server() { stop(); }
};

}  // namespace

int main() {
    char tmpl[] = "/tmp/qor_bench_register_XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    const std::string dir = tmpl;
    int status = 0;

    std::vector<backend_figures> backends;
    own_server server;
    auto backend = [](const char* name, const std::string& place) {
        backend_figures b;
        b.name = name;
        b.place = place;
        return b;
    };
    backends.push_back(backend("SQLite", dir + "/register.sqlite"));
    if (const char* given = std::getenv("QOR_BENCH_PG"); given != nullptr && *given != '\0') {
        backends.push_back(backend("PostgreSQL", given));
    } else {
        std::string why, uri;
        if (server.start(dir, uri, why))
            backends.push_back(backend("PostgreSQL", uri));
        else
            std::fprintf(stderr, "bench_register: PostgreSQL: %s\n", why.c_str());
    }
    for (backend_figures& b : backends) measure(b, dir);

    std::printf("%d operations recorded by %d writers at once (one transaction each):\n",
                operations, writers);
    for (const backend_figures& b : backends) {
        if (b.record_ms < 0 || b.rows != operations) {
            std::printf("  %-12s FAILED (%lld operations in the register)\n", b.name.c_str(),
                        static_cast<long long>(b.rows));
            status = 1;
            continue;
        }
        std::printf("  %-12s %8.0f ms  %8.0f operations/s  %6.3f ms each\n", b.name.c_str(),
                    b.record_ms, operations / (b.record_ms / 1000.0), b.record_ms / operations);
    }
    std::printf("qor history, median of %d runs (goal under 100 ms for one unit):\n", runs);
    std::printf("  %-26s", "");
    for (const backend_figures& b : backends) std::printf(" %12s", b.name.c_str());
    std::printf("\n");
    for (std::size_t i = 0; i < std::size(history_cases); ++i) {
        std::printf("  %-26s", history_cases[i].what);
        bool over = false;
        for (const backend_figures& b : backends) {
            const double ms = i < b.history_ms.size() ? b.history_ms[i] : -1;
            if (ms < 0) {
                std::printf(" %12s", "FAILED");
                status = 1;
            } else {
                std::printf(" %9.1f ms", ms);
                over = over || (history_cases[i].goal && ms >= 100);
            }
        }
        std::printf("%s\n", over ? "  over the goal" : "");
    }
    server.stop();
    if (std::getenv("QOR_BENCH_KEEP") == nullptr)
        std::filesystem::remove_all(dir);
    else
        std::printf("kept %s\n", dir.c_str());
    return status;
}
