// The backup directory of `qor program --backup` and the names backups
// take in it.
#include "cli/radio_backup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "fleet/radio_fleet.h"
#include "support/ordinary_user.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

// With units a backup is named after the unit, whatever port it was on,
// reduced to characters that are safe in a file's name.
TEST(RadioBackup, UnitBackupsAreNamedAfterTheUnit) {
    scratch_dir dir;
    struct name_case {
        const char* unit;
        const char* file;
    };
    const name_case cases[] = {
        {"A1", "A1-20240501-123456.rad"},
        {"van 2/north", "van_2_north-20240501-123456.rad"},
        {"..", "unit..-20240501-123456.rad"},
        {".hidden", "unit.hidden-20240501-123456.rad"},
    };
    for (const name_case& c : cases)
        EXPECT_EQ(backup_name(dir.path(), "20240501-123456", "/dev/ttyUSB0", c.unit), dir / c.file)
            << c.unit;
    dir.write("A1-20240501-123456.rad", std::string("old"));
    EXPECT_EQ(backup_name(dir.path(), "20240501-123456", "COM1", "A1"),
              dir / "A1-20240501-123456-2.rad");
}

// A directory that is there is used, one that is not is made with its
// parents once the run starts; anything else is refused naming --backup,
// and a check alone makes nothing.
TEST(RadioBackup, TheDirectoryIsCheckedThenMadeWithItsParents) {
    scratch_dir dir;
    fs::create_directory(dir / "there");
    dir.write("file", std::string("x"));
    ASSERT_EQ(symlink((dir / "nowhere").c_str(), (dir / "dangling").c_str()), 0);
    struct dir_case {
        std::string dir;
        backup_dir_state state;
        std::string said;
    };
    const dir_case cases[] = {
        {dir / "there", backup_dir_state::ready, ""},
        {dir / "there/", backup_dir_state::ready, ""},
        {dir / "new", backup_dir_state::to_make, ""},
        {dir / "new/deeper/still/", backup_dir_state::to_make, ""},
        {dir / "file", backup_dir_state::refused,
         "qor: " + dir / "file" +
             ": not a directory; --backup names the directory backups go into\n"},
        {dir / "file/under", backup_dir_state::refused,
         "qor: " + dir / "file/under" + ": cannot make the --backup directory: " + dir / "file" +
             " is not a directory\n"},
        {dir / "dangling", backup_dir_state::refused,
         "qor: " + dir / "dangling" +
             ": cannot make the --backup directory: it is a link to nothing\n"},
    };
    for (const dir_case& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(check_backup_dir(c.dir), c.state) << c.dir;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said) << c.dir;
    }
    EXPECT_FALSE(fs::exists(dir / "new"));

    EXPECT_EQ(make_backup_dir(dir / "new/deeper/still/"), 0);
    EXPECT_TRUE(fs::is_directory(dir / "new/deeper/still"));
    EXPECT_EQ(make_backup_dir(dir / "there"), 0);
    testing::internal::CaptureStderr();
    EXPECT_NE(make_backup_dir(dir / "file/under"), 0);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find("qor: " + dir / "file/under" + ": cannot make the --backup directory: "),
              0u)
        << said;
}

// A directory above that takes no new entry is told before any radio is
// touched.
TEST(RadioBackup, AParentThatCannotBeWrittenIsTold) {
    scratch_dir dir;
    fs::permissions(dir.path(), fs::perms(0755));
    fs::create_directory(dir / "shut");
    fs::permissions(dir / "shut", fs::perms(0555));
    const std::string wanted = dir / "shut/new";
    testing::internal::CaptureStderr();
    const bool refused =
        as_ordinary_user([&] { return check_backup_dir(wanted) == backup_dir_state::refused; });
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(refused);
    EXPECT_EQ(said, "qor: " + wanted + ": cannot make the --backup directory: cannot write in " +
                        dir / "shut" + ": Permission denied\n");
}

}  // namespace
