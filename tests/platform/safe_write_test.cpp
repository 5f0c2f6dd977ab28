#include "platform/safe_write.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

const std::vector<unsigned char> new_bytes(2048, 0xA5);
const std::vector<unsigned char> old_bytes = {'o', 'l', 'd'};

save_result save(const std::string& path) {
    return replace_file(path.c_str(), new_bytes.data(), new_bytes.size());
}

mode_t mode_of(const std::string& path) {
    struct stat st;
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// Nothing but the named entries is left in the directory: no temporary file.
std::vector<std::string> entries(const scratch_dir& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(replace_file, NewFileGetsTheBytesAndTheUsualPermissions) {
    scratch_dir dir;
    mode_t mask = umask(022);
    EXPECT_EQ(save(dir / "radio.rad"), save_result::saved);
    umask(mask);
    EXPECT_EQ(dir.read("radio.rad"), new_bytes);
    EXPECT_EQ(mode_of(dir / "radio.rad"), 0644u);
    EXPECT_EQ(entries(dir), std::vector<std::string>{"radio.rad"});
}

TEST(replace_file, ReplacedFileKeepsItsPermissions) {
    scratch_dir dir;
    dir.write("radio.rad", old_bytes);
    fs::permissions(dir / "radio.rad", fs::perms(0640));
    EXPECT_EQ(save(dir / "radio.rad"), save_result::saved);
    EXPECT_EQ(dir.read("radio.rad"), new_bytes);
    EXPECT_EQ(mode_of(dir / "radio.rad"), 0640u);
}

TEST(replace_file, LinkStaysALinkAndItsFileIsReplaced) {
    scratch_dir dir;
    fs::create_directory(dir / "store");
    dir.write("store/real.rad", old_bytes);
    fs::create_symlink("store/real.rad", dir / "radio.rad");
    fs::create_symlink("missing.rad", dir / "store/dangling.rad");
    fs::create_symlink(dir / "store/dangling.rad", dir / "chain.rad");

    EXPECT_EQ(save(dir / "radio.rad"), save_result::saved);
    EXPECT_TRUE(fs::is_symlink(dir / "radio.rad"));
    EXPECT_EQ(dir.read("store/real.rad"), new_bytes);

    // A link to a file not yet there makes that file.
    EXPECT_EQ(save(dir / "chain.rad"), save_result::saved);
    EXPECT_TRUE(fs::is_symlink(dir / "chain.rad"));
    EXPECT_EQ(dir.read("store/missing.rad"), new_bytes);
}

TEST(replace_file, NamesThatCannotHoldAFileAreRefused) {
    scratch_dir dir;
    fs::create_directory(dir / "sub");
    dir.write("plain", old_bytes);
    fs::create_symlink("loop", dir / "loop");
    const std::string names[] = {
        "",           dir / "sub", dir / "sub/", dir / "missing/radio.rad", dir / "plain/radio.rad",
        dir / "loop", "/dev/null",
    };
    for (const auto& name : names) EXPECT_EQ(save(name), save_result::cannot_create) << name;
    EXPECT_EQ(dir.read("plain"), old_bytes);
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"loop", "plain", "sub"}));
}

// A write that fails half way (here: the file size limit, which holds for
// every user, root included) leaves the old file exactly as it was.
TEST(replace_file, FailedWriteLeavesTheOldFile) {
    scratch_dir dir;
    dir.write("radio.rad", old_bytes);
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old_limit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    rlimit small = old_limit;
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    save_result r = save(dir / "radio.rad");
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(r, save_result::write_failed);
    EXPECT_EQ(dir.read("radio.rad"), old_bytes);
    EXPECT_EQ(entries(dir), std::vector<std::string>{"radio.rad"});
}

TEST(replace_file, PermissionsAreHonouredForOrdinaryUsers) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not hold for root";
    scratch_dir dir;
    dir.write("locked.rad", old_bytes);
    fs::permissions(dir / "locked.rad", fs::perms(0444));
    EXPECT_EQ(save(dir / "locked.rad"), save_result::cannot_create);
    EXPECT_EQ(dir.read("locked.rad"), old_bytes);

    fs::create_directory(dir / "ro");
    dir.write("ro/radio.rad", old_bytes);
    fs::permissions(dir / "ro", fs::perms(0555));
    EXPECT_EQ(save(dir / "ro/radio.rad"), save_result::cannot_create);
    fs::permissions(dir / "ro", fs::perms(0755));  // so the scratch directory can go
    EXPECT_EQ(dir.read("ro/radio.rad"), old_bytes);
}

}  // namespace
