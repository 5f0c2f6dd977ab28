// The registers of the tests are files in their directories.
#include "register/register_fixture.h"

std::string register_fixture::register_at(const scratch_dir& dir, const std::string& name) {
    return dir / name;
}

#include "register/register_places.h"

const std::vector<register_places::place_maker>& register_places::place_makers() {
    static const std::vector<place_maker> makers = {{"file", file_place, file_place}};
    return makers;
}
