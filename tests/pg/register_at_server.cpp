// The registers of the server's tests are databases of their own on the
// tests' PostgreSQL server, with libpq's passwords from its file.
#include "pg/pg_fixture.h"
#include "register/register_fixture.h"

std::string register_fixture::register_at(const scratch_dir&, const std::string&) {
    const pg_fixture::server& s = pg_fixture::shared();
    EXPECT_TRUE(s.usable()) << "no PostgreSQL server for the tests: " << QOR_PG_ENV
                            << " is missing (the CTest fixture pg_server starts one)";
    setenv("PGPASSFILE", s.passfile.c_str(), 1);
    return s.uri(pg_fixture::new_database(s));
}
