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

#include "register/register_places.h"

namespace {

std::string server_place(const scratch_dir& dir, const std::string& name) {
    return register_fixture::register_at(dir, name);
}

}  // namespace

// On the server, between its databases, and between a file and the server
// both ways (the files alone are the other test binary's).
const std::vector<register_places::place_maker>& register_places::place_makers() {
    static const std::vector<place_maker> makers = {
        {"server", server_place, server_place},
        {"file_to_server", file_place, server_place},
        {"server_to_file", server_place, file_place},
    };
    return makers;
}
