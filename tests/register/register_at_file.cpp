// The registers of the tests are files in their directories.
#include "register/register_fixture.h"

std::string register_fixture::register_at(const scratch_dir& dir, const std::string& name) {
    return dir / name;
}
