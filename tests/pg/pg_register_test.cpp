// The register on the tests' PostgreSQL server, through its own calls: a
// new database made a register, operations recorded and read back with
// the kinds of values the file gives, what is refused (another program's
// database, a newer schema, no server), and two migrations at once.
#include <gtest/gtest.h>

#include <barrier>
#include <thread>
#include <vector>

#include "pg/pg_fixture.h"
#include "register/register_fixture.h"
#include "register/register_postgres.h"
#include "register/register_schema.h"
#include "register/shop_register.h"
#include "support/environment_guard.h"
#include "support/scratch_dir.h"

namespace {

using namespace register_fixture;
using pg_fixture::pg_test;

class pg_register : public pg_test {
  protected:
    std::unique_ptr<shop_register> open(register_access access = register_access::record) {
        std::unique_ptr<shop_register> reg;
        std::string why;
        EXPECT_EQ(shop_register::open(uri, access, reg, why), register_status::ok) << why;
        return reg;
    }
    std::int64_t job(shop_register& reg) {
        const std::vector<unsigned char> templ = image_of(0);
        register_job_start start;
        start.command = "program";
        start.command_line = "qor program fleet.rad -p /dev/ttyUSB0";
        start.template_image = templ.data();
        std::int64_t id = 0;
        std::string why;
        EXPECT_EQ(reg.begin_job(start, id, why), register_status::ok) << why;
        return id;
    }
};

TEST_F(pg_register, ANewDatabaseBecomesARegisterAndKeepsWhatIsRecorded) {
    auto reg = open();
    ASSERT_TRUE(reg);
    EXPECT_EQ(number("SELECT version FROM qor_register"), register_schema_current());
    const std::int64_t j = job(*reg);
    register_operation op = operation(j, 1000, "A1", "City", image_of(1));
    op.address = 0x123;
    std::string why;
    ASSERT_EQ(reg->record(op, why), register_status::ok) << why;
    ASSERT_EQ(reg->record(operation(j, 2000, "A2", "City", image_of(2)), why), register_status::ok)
        << why;
    ASSERT_EQ(reg->end_job(j, why), register_status::ok) << why;

    std::vector<history_entry> entries;
    ASSERT_EQ(reg->history(history_filter{}, entries, why), register_status::ok) << why;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].unit, "A2");
    EXPECT_EQ(entries[1].unit, "A1");
    EXPECT_EQ(entries[1].fleet, "City");
    EXPECT_EQ(entries[1].time_ms, 1000);
    EXPECT_EQ(entries[1].address, 0x123);
    EXPECT_EQ(entries[1].duration_ms, 12500);
    EXPECT_EQ(entries[1].command, "program");
    EXPECT_EQ(entries[0].address, -1) << "NULL comes back as no address";

    const std::vector<unsigned char> one = image_of(1);
    std::string bytes;
    ASSERT_EQ(reg->image(register_sha256(one.data(), one.size()), bytes, why),
              register_status::ok)
        << why;
    EXPECT_EQ(bytes, std::string(one.begin(), one.end()));

    std::vector<std::string> problems;
    ASSERT_EQ(reg->check(problems, why), register_status::ok) << why;
    EXPECT_TRUE(problems.empty()) << problems.front();
    shop_register::counts c;
    ASSERT_EQ(reg->count(c, why), register_status::ok) << why;
    EXPECT_EQ(c.images, 3);
    EXPECT_EQ(c.units, 2);
    EXPECT_EQ(c.jobs, 1);
    EXPECT_EQ(c.operations, 2);

    // The rows have the kinds the file gives: integers, text, bytes, NULL.
    bool seen = false;
    ASSERT_EQ(reg->export_all(
                  [&](const std::string& table, const std::vector<std::string>&,
                      const register_row& row) {
                      if (table == "images") {
                          EXPECT_TRUE(std::holds_alternative<std::string>(row[0]));
                          EXPECT_TRUE(std::holds_alternative<register_blob>(row[1]));
                      }
                      if (table == "jobs") {
                          seen = true;
                          EXPECT_TRUE(std::holds_alternative<std::int64_t>(row[0]));
                          EXPECT_TRUE(std::holds_alternative<std::int64_t>(row[7]));
                      }
                      if (table == "units") {
                          EXPECT_TRUE(std::holds_alternative<std::monostate>(row[4]));
                      }
                      return true;
                  },
                  why),
              register_status::ok)
        << why;
    EXPECT_TRUE(seen);
}

TEST_F(pg_register, WhatIsNotARegisterIsRefusedAndLeftAsItWas) {
    std::unique_ptr<shop_register> reg;
    std::string why;
    EXPECT_EQ(shop_register::open(uri, register_access::read, reg, why),
              register_status::not_found)
        << "an empty database holds no register to read";

    ASSERT_EQ(sql("CREATE TABLE customers (name TEXT)"), "");
    EXPECT_EQ(shop_register::open(uri, register_access::record, reg, why),
              register_status::not_register);
    EXPECT_NE(why.find("another program"), std::string::npos) << why;
    EXPECT_EQ(number("SELECT count(*) FROM pg_tables WHERE tablename = 'operations'"), 0);
}

TEST_F(pg_register, ANewerSchemaIsRefused) {
    ASSERT_TRUE(open());
    ASSERT_EQ(sql("UPDATE qor_register SET version = 99"), "");
    std::unique_ptr<shop_register> reg;
    std::string why;
    EXPECT_EQ(shop_register::open(uri, register_access::read, reg, why),
              register_status::newer_schema)
        << why;
}

TEST_F(pg_register, TwoProcessesMigratingAtOnceMakeOneRegister) {
    // Threads with connections of their own are two clients to the server.
    std::vector<std::thread> openers;
    std::vector<register_status> results(6);
    for (std::size_t i = 0; i < results.size(); ++i)
        openers.emplace_back([&, i] {
            std::unique_ptr<shop_register> reg;
            std::string why;
            results[i] = shop_register::open(uri, register_access::record, reg, why);
        });
    for (std::thread& t : openers) t.join();
    for (register_status st : results) EXPECT_EQ(st, register_status::ok);
    EXPECT_EQ(number("SELECT version FROM qor_register"), register_schema_current());
}

// Two benches storing the same two new images at once, one's image before
// the phase the other's image after it: each waits for the other's
// transaction in the same order, so neither is broken off as a deadlock
// and no operation is missed.
TEST_F(pg_register, TwoWritersStoringTheSameImagesCrosswiseMissNothing) {
    auto first = open();
    auto second = open();
    ASSERT_TRUE(first && second);
    const std::int64_t j = job(*first);
    constexpr int rounds = 150;
    std::vector<std::vector<unsigned char>> images;
    for (int i = 0; i < 2 * rounds; ++i) images.push_back(image_of(1000 + i));
    // The operations are made here: the fixture's images are kept for
    // one thread.
    std::vector<register_operation> straight, crosswise;
    for (int i = 0; i < rounds; ++i) {
        const auto& x = images[static_cast<std::size_t>(2 * i)];
        const auto& y = images[static_cast<std::size_t>(2 * i + 1)];
        register_operation op = operation(j, 1000 + i, "A1", "City", y);
        op.after = y.data();
        op.before = x.data();
        straight.push_back(op);
        op.after = x.data();
        op.before = y.data();
        crosswise.push_back(op);
    }
    std::barrier rounds_start(2);
    auto writer = [&](shop_register& reg, const std::vector<register_operation>& ops) {
        for (const register_operation& op : ops) {
            rounds_start.arrive_and_wait();
            std::string why;
            reg.record(op, why);
        }
    };
    std::thread a(writer, std::ref(*first), std::cref(straight));
    std::thread b(writer, std::ref(*second), std::cref(crosswise));
    a.join();
    b.join();
    EXPECT_EQ(first->missed(), 0);
    EXPECT_EQ(second->missed(), 0);
    EXPECT_EQ(number("SELECT count(*) FROM operations"), 2 * rounds);
}

// A connection that may not write is refused to record, and still reads:
// a role without every right recording needs, and a read-only session.
TEST_F(pg_register, AConnectionThatMayNotWriteIsRefusedToRecord) {
    ASSERT_TRUE(open());
    const std::string role = "reader_" + database;
    // It may add images and operations and change units and jobs, but not
    // add a unit or a job: not enough to record.
    ASSERT_EQ(sql("CREATE ROLE " + role + "; GRANT SELECT ON ALL TABLES IN SCHEMA public TO " +
                  role + "; GRANT INSERT ON images, operations TO " + role +
                  "; GRANT UPDATE ON units, jobs TO " + role),
              "");
    for (const std::string& setting :
         {"role%3D" + role, std::string("default_transaction_read_only%3Don")}) {
        const std::string limited = uri + "&options=-c%20" + setting;
        std::unique_ptr<shop_register> reg;
        std::string why;
        EXPECT_EQ(shop_register::open(limited, register_access::record, reg, why),
                  register_status::read_only)
            << setting;
        EXPECT_NE(why.find("cannot be written"), std::string::npos) << why;
        EXPECT_EQ(shop_register::open(limited, register_access::read, reg, why),
                  register_status::ok)
            << setting << ": " << why;
    }
}

TEST_F(pg_register, ServerThatCannotBeReachedNamesHostAndDatabase) {
    std::unique_ptr<shop_register> reg;
    std::string why;
    const std::string nowhere = "postgresql:///shop?host=/nonexistent/qor-socket";
    EXPECT_EQ(shop_register::open(nowhere, register_access::record, reg, why),
              register_status::failed);
    EXPECT_NE(why.find("/nonexistent/qor-socket"), std::string::npos) << why;
    EXPECT_NE(why.find("database shop"), std::string::npos) << why;
}

}  // namespace

namespace {

// A server lost and back: the operation that finds it gone reconnects once
// and runs again, as a whole; while it is down, each operation is missed
// and counted, and the register goes on once it is back.
TEST(pg_register_lost, AnOperationReconnectsOnceAndIsCountedWhenMissed) {
    scratch_dir dir;
    pg_fixture::private_server server(dir / "server.env");
    ASSERT_TRUE(server.started());
    const environment_guard pass({{"PGPASSFILE", server.get().passfile.c_str()}});
    const std::string uri = server.get().uri(pg_fixture::new_database(server.get()));
    std::unique_ptr<shop_register> reg;
    std::string why;
    ASSERT_EQ(shop_register::open(uri, register_access::record, reg, why), register_status::ok)
        << why;
    register_job_start start;
    start.command = "read";
    start.command_line = "qor read -p /dev/ttyUSB0";
    std::int64_t j = 0;
    ASSERT_EQ(reg->begin_job(start, j, why), register_status::ok) << why;
    ASSERT_EQ(reg->record(operation(j, 1000, "A1", "City", image_of(1)), why), register_status::ok)
        << why;

    ASSERT_TRUE(server.crash());
    EXPECT_EQ(reg->record(operation(j, 2000, "A2", "City", image_of(2)), why),
              register_status::lost);
    EXPECT_NE(why.find("lost"), std::string::npos) << why;
    EXPECT_EQ(why.find(pg_fixture::password_of(server.get())), std::string::npos) << why;
    EXPECT_EQ(reg->missed(), 1);

    ASSERT_TRUE(server.again());
    EXPECT_EQ(reg->record(operation(j, 3000, "A3", "City", image_of(3)), why), register_status::ok)
        << why;
    EXPECT_EQ(reg->missed(), 1);
    std::vector<history_entry> entries;
    ASSERT_EQ(reg->history(history_filter{}, entries, why), register_status::ok) << why;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].unit, "A3");
    EXPECT_EQ(entries[1].unit, "A1");
}

}  // namespace
