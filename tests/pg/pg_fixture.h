// The tests' PostgreSQL server (tests/support/pg_server.sh, started by a
// CTest fixture): where it is, a database of each test's own, SQL run
// straight on one, and a register's URI for it.
#pragma once

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#ifndef QOR_PG_ENV
#error "QOR_PG_ENV names the file the server's fixture writes"
#endif

namespace pg_fixture {

// The settings a server's env file holds (QOR_PG_DIR, QOR_PG_BINDIR,
// PGHOST, PGUSER, PGPASSFILE).
inline std::map<std::string, std::string> read_env(const std::string& file) {
    std::map<std::string, std::string> env;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos) env[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return env;
}

// A server: its socket's directory, its user and its file of passwords.
struct server {
    std::string host, user, passfile, dir, bindir;

    static server from(const std::string& env_file) {
        auto env = read_env(env_file);
        return {env["PGHOST"], env["PGUSER"], env["PGPASSFILE"], env["QOR_PG_DIR"],
                env["QOR_PG_BINDIR"]};
    }
    bool usable() const { return !host.empty() && !user.empty(); }

    // A register's URI for a database of this server: the user and the
    // socket named in it, the password left to the PGPASSFILE.
    std::string uri(const std::string& database) const {
        return "postgresql://" + user + "@/" + database + "?host=" + host;
    }
};

// The shared server of this build, from the fixture's file.
inline const server& shared() {
    static const server s = server::from(QOR_PG_ENV);
    return s;
}

// SQL run straight on a database of the server, beside the register:
// empty, or the server's message.
inline std::string sql_on(const server& s, const std::string& database, const std::string& sql) {
    const std::string conninfo = s.uri(database) + "&passfile=" + s.passfile;
    PGconn* conn = PQconnectdb(conninfo.c_str());
    std::string why;
    if (PQstatus(conn) != CONNECTION_OK) {
        why = PQerrorMessage(conn);
    } else {
        PGresult* r = PQexec(conn, sql.c_str());
        const ExecStatusType st = PQresultStatus(r);
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) why = PQresultErrorMessage(r);
        PQclear(r);
    }
    PQfinish(conn);
    return why;
}

// One integer a query gives, straight from a database; -1 when it cannot.
inline std::int64_t sql_number(const server& s, const std::string& database,
                               const std::string& sql) {
    const std::string conninfo = s.uri(database) + "&passfile=" + s.passfile;
    PGconn* conn = PQconnectdb(conninfo.c_str());
    std::int64_t n = -1;
    if (PQstatus(conn) == CONNECTION_OK) {
        PGresult* r = PQexec(conn, sql.c_str());
        if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1 && !PQgetisnull(r, 0, 0))
            n = std::stoll(PQgetvalue(r, 0, 0));
        PQclear(r);
    }
    PQfinish(conn);
    return n;
}

// A new, empty database of its own (a name no other test or run takes).
inline std::string new_database(const server& s) {
    static std::atomic<int> count{0};
    std::random_device random;
    const std::string name = "qor_" + std::to_string(getpid()) + "_" + std::to_string(++count) +
                             "_" + std::to_string(random() % 1000000);
    const std::string why = sql_on(s, "postgres", "CREATE DATABASE " + name);
    EXPECT_EQ(why, "") << "cannot make the database " << name;
    return name;
}

// Runs a program and waits for it: its exit status, or -1.
inline int run_program(const std::vector<std::string>& args) {
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        std::vector<std::string> copies(args);
        for (std::string& a : copies) argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = -1;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A server of one test's own (one it may stop as a crash would), stopped
// and removed at the end of its scope.
class private_server {
  public:
    explicit private_server(const std::string& env_file) : env_(env_file) {
        started_ = script("start") == 0;
        s_ = server::from(env_);
    }
    ~private_server() { script("stop"); }
    private_server(const private_server&) = delete;
    private_server& operator=(const private_server&) = delete;

    bool started() const { return started_ && s_.usable(); }
    const server& get() const { return s_; }
    // pg_ctl -m immediate: the server goes at once, its clients cut off.
    bool crash() { return script("crash") == 0; }
    bool again() { return script("again") == 0; }

  private:
    int script(const char* action) { return run_program({"bash", QOR_PG_SCRIPT, action, env_}); }

    std::string env_;
    bool started_ = false;
    server s_;
};

// The password the server takes, from its file (user:password as libpq
// reads the lines of a PGPASSFILE).
inline std::string password_of(const server& s) {
    std::ifstream in(s.passfile);
    std::string line;
    std::getline(in, line);
    const std::size_t at = line.rfind(':');
    return at == std::string::npos ? std::string() : line.substr(at + 1);
}

// A test with a database of its own on the shared server, and libpq's
// passwords from the server's file (also for the programs it runs).
class pg_test : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(shared().usable())
            << "no PostgreSQL server for the tests: " << QOR_PG_ENV
            << " is missing (the CTest fixture pg_server starts one)";
        setenv("PGPASSFILE", shared().passfile.c_str(), 1);
        database = new_database(shared());
        uri = shared().uri(database);
    }
    void TearDown() override { unsetenv("PGPASSFILE"); }

    std::string sql(const std::string& text) { return sql_on(shared(), database, text); }
    std::int64_t number(const std::string& text) {
        return sql_number(shared(), database, text);
    }

    std::string database, uri;
};

}  // namespace pg_fixture
