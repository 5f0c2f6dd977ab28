// What a unit's radio held, from the register's history of it: the images
// a restore can go back to.
#include <gtest/gtest.h>

#include "register/register_fixture.h"
#include "register/shop_register.h"

namespace {

using namespace register_fixture;

std::string sha(unsigned seed) {
    const auto image = image_of(seed);
    return register_sha256(image.data(), image.size());
}

// Only verified writes and whole reads show what the radio held; a
// write's verify showing the image again is the same image, and the same
// unit's name in another fleet is another radio.
TEST_F(register_test, a_units_held_images_come_oldest_first) {
    auto reg = open_to_record();
    ASSERT_TRUE(reg);
    const std::int64_t program = job(*reg, "program");
    std::int64_t t = 1714557296000;
    struct step {
        const char* fleet;
        unsigned image;
        const char* phase;
        const char* result;
    };
    const std::vector<step> steps = {
        {"City", 1, "read", "read"},
        {"City", 2, "write", "verify mismatch"},  // never held whole
        {"City", 1, "backup", "read"},            // the same again
        {"City", 3, "write", "verified"},
        {"City", 3, "verify", "verified"},
        {"Harbour", 4, "read", "read"},
        {"City", 5, "write", "written"},  // not verified
        {"City", 5, "read", "read error"},
        {"City", 1, "write", "verified"},
        {"City", 3, "backup", "read"},
    };
    for (const step& s : steps)
        record(*reg, operation(program, t += 1000, "CAB-7", s.fleet, image_of(s.image), s.phase,
                               s.result));
    history_filter filter;
    filter.units = {"CAB-7"};
    std::vector<history_entry> entries;
    std::string why;
    ASSERT_EQ(reg->history(filter, entries, why), register_status::ok) << why;
    const std::vector<held_image> held = register_held_images(entries);
    const std::int64_t t0 = 1714557296000;
    std::vector<std::tuple<std::string, std::string, std::int64_t>> got;
    for (const held_image& h : held) {
        got.emplace_back(h.fleet, h.sha256, h.time_ms);
        EXPECT_EQ(h.job, program);
        EXPECT_EQ(h.command, "program");
    }
    const std::vector<std::tuple<std::string, std::string, std::int64_t>> want = {
        {"City", sha(1), t0 + 1000}, {"City", sha(3), t0 + 4000},  {"Harbour", sha(4), t0 + 6000},
        {"City", sha(1), t0 + 9000}, {"City", sha(3), t0 + 10000},
    };
    EXPECT_EQ(got, want);
    EXPECT_TRUE(register_held_images({}).empty());
}

}  // namespace
