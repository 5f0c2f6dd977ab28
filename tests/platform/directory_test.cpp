/*
 * Checks file listing, DOS date and time stamps, and the telling apart of paths and descriptors,
 * mostly against real files. The file tests fill a scratch directory with files, links and other
 * entries, then compare the answers with fixed rows. Stamp tests start from local calendar parts,
 * so their expected bits do not depend on the machine's time zone. Where a descriptor is compared,
 * it has to stay open until the last row is done, because its /proc name exists just that long.
 */
#include "platform/directory.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/scratch_dir.h"

namespace {

// Takes the year and month as people write them and shifts them to what std::tm holds: 2005
// becomes 105 and March becomes 2. mktime then reads the parts as local time.
std::time_t local_moment(int year, int month, int day, int h, int m, int s) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = h;
    t.tm_min = m;
    t.tm_sec = s;
    // -1 lets mktime find out whether summer time applies; a fixed 0 would move summer moments by
    // an hour in zones that have it.
    t.tm_isdst = -1;
    return std::mktime(&t);
}

// Sets access and modification time alike, with zero nanoseconds. It returns void because
// ASSERT_EQ needs that, and a failed assertion leaves this helper but not the calling test.
void set_mtime(const std::string& path, std::time_t t) {
    timespec times[2] = {{t, 0}, {t, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Drains one search and keeps its order, so callers can check sorting too. A directory that cannot
// be read gives an empty list.
std::vector<std::string> names_of(const char* dir) {
    directory_search search(dir);
    std::vector<std::string> names;
    found_file f;
    while (search.next(f)) names.push_back(f.name);
    return names;
}

TEST(dos_stamps, FieldsFromLocalTime) {
    struct row {
        int year, month, day, h, m, s;
        unsigned short date, time;
    };
    // The date packs years since 1980, month and day; the time packs hours, minutes and seconds
    // halved. So 2005 is stored as 25, seconds 58 and 59 both give 29, and second 1 gives 0. 2107
    // is the last year, as 127 fills the seven year bits.
    const row rows[] = {
        {2005, 3, 5, 10, 47, 58, (25 << 9) | (3 << 5) | 5, (10 << 11) | (47 << 5) | 29},
        {2005, 3, 5, 10, 47, 59, (25 << 9) | (3 << 5) | 5, (10 << 11) | (47 << 5) | 29},
        {1996, 12, 31, 23, 59, 1, (16 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 0},
        {1980, 1, 1, 0, 0, 0, (0 << 9) | (1 << 5) | 1, 0},
        {2107, 6, 15, 12, 0, 0, (127 << 9) | (6 << 5) | 15, 12 << 11},
    };
    for (const auto& r : rows) {
        unsigned short date = 0, time = 0;
        dos_stamps(local_moment(r.year, r.month, r.day, r.h, r.m, r.s), &date, &time);
        EXPECT_EQ(date, r.date) << r.year << "-" << r.month << "-" << r.day;
        EXPECT_EQ(time, r.time) << r.h << ":" << r.m << ":" << r.s;
    }
}

TEST(dos_stamps, MomentsOutsideTheStampYearsAreHeldAtTheEnds) {
    unsigned short date = 0, time = 0;
    // Too early a moment becomes 1 January 1980 at midnight; its own noon is not kept.
    dos_stamps(local_moment(1970, 6, 1, 12, 0, 0), &date, &time);
    EXPECT_EQ(date, (0 << 9) | (1 << 5) | 1);
    EXPECT_EQ(time, 0);
    // Too late a moment becomes 31 December 2107, 23:59:58, the last one a stamp can hold, since
    // 29 stands for 58 seconds.
    dos_stamps(local_moment(2200, 6, 1, 12, 0, 0), &date, &time);
    EXPECT_EQ(date, (127 << 9) | (12 << 5) | 31);
    EXPECT_EQ(time, (23 << 11) | (59 << 5) | 29);
}

// The decoder gives back what the encoder packed, at both ends of the years.
TEST(dos_stamps, DecodeGivesBackTheEncodedParts) {
    // The seconds are even on purpose: 59 would be stored as 29 and come back as 58.
    struct {
        int year, month, day, h, m, s;
    } cases[] = {{1980, 1, 1, 0, 0, 0}, {1996, 7, 31, 13, 45, 58}, {2107, 12, 31, 23, 59, 58}};
    for (const auto& c : cases) {
        std::tm t{};
        t.tm_year = c.year - 1900;
        t.tm_mon = c.month - 1;
        t.tm_mday = c.day;
        t.tm_hour = c.h;
        t.tm_min = c.m;
        t.tm_sec = c.s;
        const dos_stamp_parts p = dos_stamp_decode(dos_date(t), dos_time(t));
        // The stamp counts from 1980 but the decoded year from 1900: 1996 is packed as 16 and
        // comes back as 96.
        EXPECT_EQ(p.year_since_1900, static_cast<unsigned>(c.year - 1900));
        EXPECT_EQ(p.month, static_cast<unsigned>(c.month));
        EXPECT_EQ(p.day, static_cast<unsigned>(c.day));
        EXPECT_EQ(p.hours, c.h);
        EXPECT_EQ(p.minutes, c.m);
        EXPECT_EQ(p.seconds, c.s);
    }
}

// The order is by byte value, not by alphabet: the capital puts "Alpha" first, and the space puts
// "a b" before "beta.txt". A link to a file is listed under its own name, while links to a
// directory or to nothing are dropped.
TEST(directory_search, OrdinaryFilesOnlySortedByName) {
    scratch_dir dir;
    for (const char* name : {"zeta.rad", "Alpha", "beta.txt", "a b", ".hidden"})
        dir.write(name, "x");
    std::filesystem::create_directory(dir / "subdir");
    std::filesystem::create_directory(dir / "dir.rad");
    // A pipe has a visible name but is no regular file, so the listing must go by type and not by
    // name alone.
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    std::filesystem::create_symlink("beta.txt", dir / "link");
    std::filesystem::create_symlink("subdir", dir / "dirlink");
    std::filesystem::create_symlink("missing", dir / "dangling");
    EXPECT_EQ(names_of(dir.path().c_str()),
              (std::vector<std::string>{"Alpha", "a b", "beta.txt", "link", "zeta.rad"}));
}

TEST(directory_search, StampsComeFromTheModificationTime) {
    scratch_dir dir;
    dir.write("radio.rad", "x");
    // Must come after the write, which would set the modification time to now.
    set_mtime(dir / "radio.rad", local_moment(2005, 3, 5, 10, 47, 58));
    directory_search search(dir.path().c_str());
    found_file f;
    ASSERT_TRUE(search.next(f));
    EXPECT_EQ(f.name, "radio.rad");
    EXPECT_EQ(f.ff_fdate, (25 << 9) | (3 << 5) | 5);
    EXPECT_EQ(f.ff_ftime, (10 << 11) | (47 << 5) | 29);
    // Asked twice, because a finished search has to go on answering false.
    EXPECT_FALSE(search.next(f));
    EXPECT_FALSE(search.next(f));
}

TEST(directory_search, UnreadableOrEmptyDirectoryGivesNoFiles) {
    scratch_dir dir;
    EXPECT_TRUE(names_of(dir.path().c_str()).empty());
    EXPECT_TRUE(names_of((dir / "missing").c_str()).empty());
}

// Links are followed, so link.rad counts as the file it leads to. A leading dot rules out a
// regular file, and /dev/null fails because it is a device.
TEST(is_ordinary_file, RegularVisibleFilesOnly) {
    scratch_dir dir;
    dir.write("radio.rad", "x");
    dir.write(".hidden.rad", "x");
    std::filesystem::create_directory(dir / "sub");
    dir.write("sub/inner.rad", "x");
    std::filesystem::create_symlink("radio.rad", dir / "link.rad");
    struct row {
        std::string path;
        bool ordinary;
    };
    const row rows[] = {
        {dir / "radio.rad", true},
        {dir / "sub/inner.rad", true},
        {dir / "link.rad", true},
        {dir / ".hidden.rad", false},
        {dir / "sub", false},
        {dir / "missing", false},
        {"", false},
        {"/dev/null", false},
    };
    for (const auto& r : rows) EXPECT_EQ(is_ordinary_file(r.path.c_str()), r.ordinary) << r.path;
}

TEST(current_directory, IsTheDirectoryEntered) {
    scratch_dir dir;
    dir.enter();
    // The expected side has its links resolved, as the scratch path itself may run through one.
    EXPECT_EQ(std::filesystem::path(current_directory()), std::filesystem::canonical(dir.path()));
}

// A bare name gives "." and a file directly under the root gives "/", so the result is never empty
// for these paths and can be opened as a directory.
TEST(directory_of, TheDirectoryPartOfAPath) {
    const struct {
        const char* path;
        const char* dir;
    } cases[] = {{"radio.rad", "."},
                 {"a/b.rad", "a"},
                 {"/x", "/"},
                 {"/dev/serial/by-id/u", "/dev/serial/by-id"}};
    for (const auto& c : cases) EXPECT_EQ(directory_of(c.path), c.dir) << c.path;
}

// Two names are one file whatever the way they name it; a name that is no
// file yet is the one another such name would make.
TEST(identity_of, TwoNamesOfOneFileAreOne) {
    scratch_dir dir;
    dir.write("radio.rad", "x");
    dir.write("other.rad", "y");
    std::filesystem::create_directory(dir / "sub");
    // A hard link is a second name with no link to follow, so comparing resolved paths would miss
    // it.
    ASSERT_EQ(link((dir / "radio.rad").c_str(), (dir / "hard.rad").c_str()), 0);
    std::filesystem::create_symlink("radio.rad", dir / "link.rad");
    // Leads to a name that does not exist yet; writing through it would create new.rad, so the two
    // must count as one.
    std::filesystem::create_symlink("new.rad", dir / "dangling.rad");
    std::filesystem::create_symlink("sub", dir / "sub-link");
    // A link to itself can never be resolved, which gives a name without any identity.
    std::filesystem::create_symlink("loop.rad", dir / "loop.rad");
    const int fd = open((dir / "radio.rad").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct row {
        std::string a, b;
        bool same;
    };
    // In sub-link/../new.rad the link is followed before the "..", which leads from sub back to
    // the scratch directory. Names without an identity differ even from themselves, so a false
    // answer does not prove that two files are distinct.
    const row rows[] = {
        {dir / "radio.rad", dir / "radio.rad", true},
        {dir / "radio.rad", dir / "./radio.rad", true},
        {dir / "radio.rad", dir / "sub/../radio.rad", true},
        {dir / "radio.rad", dir / "hard.rad", true},
        {dir / "radio.rad", dir / "link.rad", true},
        {dir / "radio.rad", "/proc/self/fd/" + std::to_string(fd), true},
        {dir / "radio.rad", dir / "other.rad", false},
        // Names not yet files: the same directory and last part.
        {dir / "new.rad", dir / "./new.rad", true},
        {dir / "new.rad", dir / "sub-link/../new.rad", true},
        {dir / "sub/new.rad", dir / "sub-link/new.rad", true},
        {dir / "new.rad", dir / "dangling.rad", true},
        {dir / "new.rad", dir / "sub/new.rad", false},
        {dir / "new.rad", dir / "newer.rad", false},
        // Nothing can be told of these: never the same as anything.
        {dir / "missing/new.rad", dir / "missing/new.rad", false},
        {dir / "loop.rad", dir / "loop.rad", false},
        {"", "", false},
    };
    for (const row& r : rows)
        EXPECT_EQ(same_identity(identity_of(r.a), identity_of(r.b)), r.same) << r.a << " " << r.b;
    // Compares a name with an open descriptor directly, through a link, without going by way of
    // /proc.
    EXPECT_TRUE(same_identity(identity_of(dir / "link.rad"), identity_of_descriptor(fd)));
    close(fd);
}

// The names of this process's descriptors, outright or through links.
TEST(descriptor_named_by, TheDescriptorsOwnNames) {
    scratch_dir dir;
    dir.write("radio.rad", "x");
    // Leads to the descriptor's name through a link of our own, so the lookup has to follow links
    // and not just match the text.
    std::filesystem::create_symlink("/dev/stderr", dir / "errors");
    const int fd = open((dir / "radio.rad").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const std::string n = std::to_string(fd);
    struct row {
        std::string path;
        int fd;
    };
    // The path must name the descriptor itself: radio.rad gives -1 although fd is open on that
    // very file. A /proc path counts with this process's own number, and one without a number or
    // with "x1" at its end gives -1.
    const row rows[] = {
        {"/dev/stdin", 0},
        {"/dev/stdout", 1},
        {dir / "errors", 2},
        {"/dev/fd/" + n, fd},
        {"/proc/self/fd/" + n, fd},
        {"/proc/" + std::to_string(getpid()) + "/fd/" + n, fd},
        {"/proc/1/fd/" + n, -1},  // another process's
        {"/proc/self/fd/", -1},
        {"/proc/self/fd/x1", -1},
        {dir / "radio.rad", -1},
        {"/dev/null", -1},
        {"", -1},
    };
    for (const row& r : rows) EXPECT_EQ(descriptor_named_by(r.path), r.fd) << r.path;
    close(fd);
}

}  // namespace
