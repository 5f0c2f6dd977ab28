// Several qor processes on one register: two recording at once lose and
// duplicate nothing, and one killed in the middle of a job leaves whole
// rows only.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cli/run_qor.h"
#include "register/register_fixture.h"
#include "support/child_process.h"

namespace {

using namespace register_fixture;

constexpr int operations_each = 40;

// A child's whole life: open, a job, its operations, the end; its exit
// status says how it went (0 all recorded).
[[noreturn]] void record_as_child(const std::string& path, int writer, int ready_fd) {
    std::unique_ptr<shop_register> reg;
    std::string why;
    if (shop_register::open(path, register_access::record, reg, why) != register_status::ok)
        _exit(10);
    register_job_start start;
    start.command = "program";
    start.command_line = "qor program";
    const auto shared = image_of(7);
    start.template_image = shared.data();
    std::int64_t job = 0;
    if (reg->begin_job(start, job, why) != register_status::ok) _exit(11);
    if (ready_fd >= 0) {
        // Both start recording together.
        char go = 0;
        if (read(ready_fd, &go, 1) != 1) _exit(12);
    }
    for (int i = 0; i < operations_each; ++i) {
        const auto own = image_of(static_cast<unsigned>(1000 * (writer + 1) + i));
        register_operation op = operation(job, 1000 + i, "W" + std::to_string(writer) + "-" +
                                                             std::to_string(i),
                                          "City", own);
        op.before = shared.data();
        if (reg->record(op, why) != register_status::ok) _exit(13);
    }
    if (reg->end_job(job, why) != register_status::ok) _exit(14);
    _exit(0);
}

TEST_F(register_test, two_processes_recording_at_once_keep_every_row_once) {
    { open_to_record(); }
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    child_guard a(fork());
    if (a.pid() == 0) record_as_child(file(), 0, go[0]);
    child_guard b(fork());
    if (b.pid() == 0) record_as_child(file(), 1, go[0]);
    close(go[0]);
    ASSERT_EQ(write(go[1], "gg", 2), 2);
    close(go[1]);
    const int status_a = a.wait(), status_b = b.wait();
    ASSERT_TRUE(WIFEXITED(status_a) && WEXITSTATUS(status_a) == 0) << status_a;
    ASSERT_TRUE(WIFEXITED(status_b) && WEXITSTATUS(status_b) == 0) << status_b;
    EXPECT_EQ(sql_number(file(), "SELECT count(*) FROM operations"), 2 * operations_each);
    EXPECT_EQ(sql_number(file(), "SELECT count(DISTINCT unit_id) FROM operations"),
              2 * operations_each);
    EXPECT_EQ(sql_number(file(), "SELECT count(*) FROM jobs WHERE ended_ms IS NOT NULL"), 2);
    // Each writer's images, and the one they share once.
    EXPECT_EQ(sql_number(file(), "SELECT count(*) FROM images"), 2 * operations_each + 1);
}

TEST_F(register_test, a_process_killed_in_the_middle_of_a_job_leaves_whole_rows) {
    { open_to_record(); }
    int progress[2];
    ASSERT_EQ(pipe(progress), 0);
    child_guard child(fork());
    if (child.pid() == 0) {
        close(progress[0]);
        std::unique_ptr<shop_register> reg;
        std::string why;
        if (shop_register::open(file(), register_access::record, reg, why) != register_status::ok)
            _exit(10);
        register_job_start start;
        start.command = "program";
        std::int64_t job = 0;
        if (reg->begin_job(start, job, why) != register_status::ok) _exit(11);
        // Records until it is killed, telling each operation as it ends.
        for (unsigned i = 0;; ++i) {
            const auto image = image_of(i);
            if (reg->record(operation(job, i, "CAB-" + std::to_string(i % 7), "City", image),
                            why) != register_status::ok)
                _exit(12);
            if (write(progress[1], "r", 1) != 1) _exit(13);
        }
    }
    close(progress[1]);
    char buffer[16];
    int told = 0;
    while (told < 25) {
        const ssize_t n = read(progress[0], buffer, sizeof buffer);
        ASSERT_GT(n, 0) << "the child stopped recording";
        told += static_cast<int>(n);
    }
    // In the middle of whatever it is doing.
    kill(child.pid(), SIGKILL);
    const int status = child.wait();
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    close(progress[0]);

    auto reg = open_to_record();
    ASSERT_TRUE(reg);
    std::vector<std::string> problems;
    std::string why;
    ASSERT_EQ(reg->check(problems, why), register_status::ok) << why;
    EXPECT_TRUE(problems.empty()) << testing::PrintToString(problems);
    // Every operation it told of is there, each with its image.
    EXPECT_GE(sql_number(file(), "SELECT count(*) FROM operations o JOIN images i"
                                 " ON i.sha256 = o.after_sha256"),
              told);
    EXPECT_EQ(sql_number(file(), "SELECT count(*) FROM jobs WHERE ended_ms IS NULL"), 1);
    reg.reset();
    // And the program's own check says so.
    const qor_run r = run_qor({"register", "check", "--register", file()}, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(": ok, "), std::string::npos) << r.out;
}

}  // namespace
