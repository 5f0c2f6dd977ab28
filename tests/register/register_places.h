// The places a register can be at, for the tests that must hold on every
// one (a file; a server's database where there is one), and what those
// tests record and compare: a bench's jobs, and a register's content with
// its ids, which differ from one register to another, read through the
// uids and names they stand for.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/text_format.h"
#include "register/register_fixture.h"
#include "register/shop_register.h"
#include "support/scratch_dir.h"

namespace register_places {

// Makes a new place that holds no register yet, for the register a test
// calls name (a test's names are its own), in dir where it needs a file.
using place_make = std::string (*)(const scratch_dir& dir, const std::string& name);

// The places of one test: the first register it names at one kind of
// place, every other at another (or the same), so that a copy between two
// goes from one backend to the other and back.
struct place_maker {
    const char* kind;  // in the test's name
    place_make first;
    place_make rest;
};

inline std::string file_place(const scratch_dir& dir, const std::string& name) {
    return dir / (name + ".sqlite");
}

// The kinds of this test binary: files alone, or with a server's databases
// where the binary has the tests' server (tests/register/register_at_*.cpp).
const std::vector<place_maker>& place_makers();

// A test's places, one after the other.
class place_sequence {
  public:
    std::string next(const place_maker& m, const scratch_dir& dir, const std::string& name) {
        return (made_++ == 0 ? m.first : m.rest)(dir, name);
    }

  private:
    int made_ = 0;
};

// A maker shown by its kind in a test's messages.
inline void PrintTo(const place_maker& m, std::ostream* os) { *os << m.kind; }

inline std::string kind_of(const ::testing::TestParamInfo<place_maker>& info) {
    return info.param.kind;
}

inline std::unique_ptr<shop_register> open_at(const std::string& place, register_access access) {
    std::unique_ptr<shop_register> reg;
    std::string why;
    EXPECT_EQ(shop_register::open(place, access, reg, why), register_status::ok)
        << place << ": " << why;
    return reg;
}

// A unit of a bench's day: its name, its fleet, its serial number ("" not
// known) and the seed of the image written to its radio.
struct bench_unit {
    std::string name, fleet, serial;
    unsigned seed;
};

// Records into the register at place one program job of the units (a
// backup read, a write and its verify each) and one read job of the
// first, at times from t on.
inline void record_bench(const std::string& place, const std::vector<bench_unit>& units,
                         std::int64_t t, const std::string& command_line = "qor program") {
    auto reg = open_at(place, register_access::record);
    ASSERT_TRUE(reg);
    std::string why;
    const auto templ = register_fixture::image_of(units.front().seed);
    register_job_start start{"program", command_line, register_fixture::kept(templ), t};
    std::int64_t program = 0;
    ASSERT_EQ(reg->begin_job(start, program, why), register_status::ok) << why;
    for (const bench_unit& u : units) {
        const auto held = register_fixture::image_of(u.seed + 1000);
        register_operation op = register_fixture::operation(program, t += 1000, u.name, u.fleet,
                                                            held, "backup", "read");
        op.unit.serial = u.serial;
        ASSERT_EQ(reg->record(op, why), register_status::ok) << why;
        op = register_fixture::operation(program, t += 1000, u.name, u.fleet,
                                         register_fixture::image_of(u.seed));
        op.before = register_fixture::kept(held);
        ASSERT_EQ(reg->record(op, why), register_status::ok) << why;
        op.phase = "verify";
        op.before = nullptr;
        op.address = 0x45;
        ASSERT_EQ(reg->record(op, why), register_status::ok) << why;
    }
    ASSERT_EQ(reg->end_job(program, why), register_status::ok) << why;
    register_job_start read{"read", "qor read -p COM1", nullptr, t += 1000};
    std::int64_t job = 0;
    ASSERT_EQ(reg->begin_job(read, job, why), register_status::ok) << why;
    ASSERT_EQ(reg->record(register_fixture::operation(
                              job, t += 1000, units.front().name, units.front().fleet,
                              register_fixture::image_of(units.front().seed), "read", "read"),
                          why),
              register_status::ok)
        << why;
}

// A value as `qor register export` writes it: bytes in hex.
inline nlohmann::json json_of(const register_value& v) {
    if (const auto* n = std::get_if<std::int64_t>(&v)) return *n;
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    if (const auto* b = std::get_if<register_blob>(&v)) {
        std::string hex;
        for (const char c : b->bytes) hex += text_format("%02x", static_cast<unsigned char>(c));
        return hex;
    }
    return nullptr;
}

// The rows of a register as `qor register export` gives them.
inline std::vector<nlohmann::json> exported(shop_register& reg) {
    std::vector<nlohmann::json> rows;
    std::string why;
    EXPECT_EQ(reg.export_all(
                  [&](const std::string& table, const std::vector<std::string>& columns,
                      const register_row& row) {
                      nlohmann::json j;
                      j["table"] = table;
                      for (std::size_t i = 0; i < columns.size(); ++i)
                          j[columns[i]] = json_of(row[i]);
                      rows.push_back(j);
                      return true;
                  },
                  why),
              register_status::ok)
        << why;
    return rows;
}

// What rows hold, whatever ids a register gave them: each row as JSON
// without its id, an operation's job by its uid and its unit by fleet and
// name; sorted.
inline std::vector<std::string> content_of(const std::vector<nlohmann::json>& rows) {
    std::map<std::int64_t, nlohmann::json> jobs, units;
    for (const nlohmann::json& r : rows) {
        if (r["table"] == "jobs") jobs[r["id"].get<std::int64_t>()] = r["uid"];
        if (r["table"] == "units")
            units[r["id"].get<std::int64_t>()] = nlohmann::json::array({r["fleet"], r["name"]});
    }
    std::vector<std::string> content;
    for (nlohmann::json r : rows) {
        r.erase("id");
        if (r["table"] == "operations") {
            r["job_id"] = jobs[r["job_id"].get<std::int64_t>()];
            if (!r["unit_id"].is_null()) r["unit_id"] = units[r["unit_id"].get<std::int64_t>()];
        }
        content.push_back(r.dump());
    }
    std::sort(content.begin(), content.end());
    return content;
}

inline std::vector<std::string> content_at(const std::string& place) {
    auto reg = open_at(place, register_access::read);
    return reg ? content_of(exported(*reg)) : std::vector<std::string>{};
}

inline shop_register::counts counts_at(const std::string& place) {
    shop_register::counts c;
    auto reg = open_at(place, register_access::read);
    std::string why;
    if (reg) {
        EXPECT_EQ(reg->count(c, why), register_status::ok) << why;
    }
    return c;
}

}  // namespace register_places
