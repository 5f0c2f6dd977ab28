#include "cli/cli_outputs.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "cli/cli.h"
#include "support/file_size_limit.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

// Outputs written together: a file that fails while it is being written
// (here past the file size limit) leaves every other file as it was, even
// one whose new bytes were already on disk beside it.
TEST(cli_write_outputs, AFailureLeavesEveryFileAsItWas) {
    scratch_dir dir;
    dir.write("systems.csv", std::string("old systems\n"));
    dir.write("plan.csv", std::string("old plan\n"));
    cli_output systems("--systems", dir / "systems.csv", "the systems file");
    cli_output plan("-o", dir / "plan.csv", "the plan");
    ASSERT_EQ(cli_check_files({}, {&systems, &plan}), cli_ok);

    file_size_limit limit(1000);
    ASSERT_TRUE(limit.holds());
    testing::internal::CaptureStderr();
    const int status =
        cli_write_outputs({{&systems, std::string(100, 's')}, {&plan, std::string(5000, 'p')}});
    const std::string said = testing::internal::GetCapturedStderr();
    limit.lift();

    EXPECT_EQ(status, cli_trouble);
    EXPECT_EQ(said, "qor: " + dir / "plan.csv" + ": cannot write: File too large\n");
    EXPECT_EQ(dir.read_text("systems.csv"), "old systems\n");
    EXPECT_EQ(dir.read_text("plan.csv"), "old plan\n");
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 2);  // no temporary file left

    EXPECT_EQ(cli_write_outputs({{&systems, "new systems\n"}, {&plan, "new plan\n"}}), cli_ok);
    EXPECT_EQ(dir.read_text("systems.csv"), "new systems\n");
    EXPECT_EQ(dir.read_text("plan.csv"), "new plan\n");
}

}  // namespace
