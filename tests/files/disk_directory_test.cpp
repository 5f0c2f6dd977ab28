/*
 * Runs disk_dir with scripted keys in a scratch directory and compares the text screen with the
 * expected listing. A listing that finds no key left throws script_exhausted, which leaves the
 * current page on the screen to be examined. The next run starts the listing again from its first
 * page, so a test queues one key for each page it wants to pass. The shown_directory test needs no
 * screen and checks only how long paths are shortened for the header row.
 */
#include "files/disk_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "support/console_fixture.h"
#include "support/scratch_dir.h"
#include "ui/text_functions.h"

namespace {

class disk_directory_test : public console_test {
  protected:
    void SetUp() override {
        console_test::SetUp();
        // The colours the main menu leaves current; the listing uses them.
        console::set_attribute(attr_of(white, blue));
        // The scratch directory is entered before the header is composed, because the header holds
        // the path that is current at that moment.
        dir.enter();
        header = "The current directory is " + current_path();
    }
    static std::string current_path() { return std::filesystem::current_path().string(); }
    // Ordinary files f00, f01 ... plus a subdirectory and a hidden file,
    // which are never listed.
    void make_files(int n) {
        // The two-digit numbers keep name order equal to number order, which the expected pages
        // rely on.
        for (int i = 0; i < n; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "f%02d", i);
            dir.write(name, "x");
        }
        std::filesystem::create_directory(dir / "subdir");
        dir.write(".hidden", "x");
    }
    // The text must fit in one row: a longer one would wrap the unsigned subtraction to a huge
    // count, and the string constructor would throw.
    static std::string padded(const std::string& s) {
        return s + std::string(screen_cols - s.size(), ' ');
    }
    // Runs the listing until it waits for a key the script does not hold.
    static void run_until_key_wait() { EXPECT_THROW(disk_dir(), script_exhausted); }
    // A page is the header, a blank row, the names from row 3, a blank row and the prompt. Only
    // the first 20 columns of a name's row are compared, since the date and time depend on when
    // the test runs.
    void expect_page(const std::vector<std::string>& names) {
        EXPECT_EQ(row_text(1), padded(header));
        EXPECT_EQ(row_text(2), padded(""));
        int row = 3;
        for (const auto& n : names)
            EXPECT_EQ(text_at(1, row++, 20), n + std::string(20 - n.size(), ' '));
        EXPECT_EQ(row_text(row), padded("")) << "row " << row;
        EXPECT_EQ(row_text(row + 1), padded("Type a key to continue..."));
        // With 21 names the prompt is on row 25, so this loop starts at 26 and has nothing to
        // check; with no names it covers rows 5 to 25.
        for (int r = row + 2; r <= screen_rows; ++r) EXPECT_EQ(row_text(r), padded("")) << r;
        EXPECT_EQ(attr_at(1, 1), attr_of(white, blue));
        EXPECT_EQ(attr_at(80, 25), attr_of(white, blue));
    }
    // The range is half open: 21, 22 gives just f21.
    static std::vector<std::string> file_names(int from, int to) {
        std::vector<std::string> v;
        for (int i = from; i < to; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "f%02d", i);
            v.push_back(name);
        }
        return v;
    }

    scratch_dir dir;
    std::string header;
};

TEST_F(disk_directory_test, TwentyTwoFilesGiveAFullPageAndOneMore) {
    make_files(22);
    run_until_key_wait();
    expect_page(file_names(0, 21));
    // This key passes the first page of the new run, which then stops at the second.
    keys({'x'});
    run_until_key_wait();
    expect_page(file_names(21, 22));
}

// The last file lands on row 3 + 20 = 23 and fills the page exactly, yet a second page with only
// the prompt still follows. Leaving the listing therefore takes two keys.
TEST_F(disk_directory_test, TwentyOneFilesEndOnAnEmptySecondPage) {
    make_files(21);
    run_until_key_wait();
    expect_page(file_names(0, 21));
    EXPECT_EQ(text_at(1, 23, 3), "f20");
    keys({'x'});
    run_until_key_wait();
    expect_page({});
    keys({'x', 'x'});
    EXPECT_EQ(disk_dir(), 0);
    EXPECT_EQ(backend.keys_left(), 0u);
}

TEST_F(disk_directory_test, EmptyDirectoryGivesOnePage) {
    run_until_key_wait();
    expect_page({});
    keys({'x'});
    EXPECT_EQ(disk_dir(), 0);
    EXPECT_EQ(backend.keys_left(), 0u);
}

TEST_F(disk_directory_test, DateAndTimeColumns) {
    struct row {
        const char* name;
        int year, month, day, h, m, s;
        const char* shown;
    };
    // The year is shown as years since 1900, so 2005 becomes 105. An odd second drops to the even
    // one below, 3 to 02, while 58 stays.
    const row rows[] = {
        {"a.rad", 2005, 3, 5, 10, 47, 58, "a.rad                   3/5/105         10:47:58"},
        {"b.rad", 1996, 12, 31, 9, 5, 3,
         "b.rad                   12/31/96                09:05:02"},
    };
    for (const auto& r : rows) {
        dir.write(r.name, "x");
        std::tm t{};
        t.tm_year = r.year - 1900;
        t.tm_mon = r.month - 1;
        t.tm_mday = r.day;
        t.tm_hour = r.h;
        t.tm_min = r.m;
        t.tm_sec = r.s;
        // With -1, mktime works out itself whether daylight saving time applies on that date; a
        // fixed value could shift the hour.
        t.tm_isdst = -1;
        std::time_t when = std::mktime(&t);
        timespec times[2] = {{when, 0}, {when, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, (dir / r.name).c_str(), times, 0), 0);
    }
    run_until_key_wait();
    for (int i = 0; i < 2; ++i) EXPECT_EQ(row_text(3 + i), padded(rows[i].shown));
}

// Names the system allows but a DOS screen never had to show: longer than
// the row leaves room for, or holding control characters. Each stays on its
// own row, so the page keeps its layout.
TEST_F(disk_directory_test, AwkwardNamesStayOnTheirRow) {
    const std::string long_name(60, 'n');
    dir.write(long_name, "x");
    dir.write("b\tc\nd", "x");
    make_files(20);
    run_until_key_wait();
    EXPECT_EQ(text_at(1, 3, 7), "b?c?d  ");
    EXPECT_EQ(text_at(25, 3, 1).find_first_of("0123456789"), 0u);
    // The awkward name takes row 3, so the twenty ordinary ones follow from row 4 and end on row
    // 23.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(text_at(1, 4 + i, 3), file_names(i, i + 1)[0]);
    // The long name comes last: 21 files fill the page, the name ends in
    // "..." and the time still ends on its row.
    keys({'x'});
    run_until_key_wait();
    EXPECT_EQ(text_at(1, 3, 39), std::string(36, 'n') + "...");
    EXPECT_EQ(text_at(65, 3, 3).find_first_of("0123456789"), 0u);
    // One name on row 3 and a blank row put the prompt on row 5; a name that wrapped would push it
    // down.
    EXPECT_EQ(row_text(5), padded("Type a key to continue..."));
}

// UTF-8 names show in the screen's own characters; what it cannot show, and
// bytes that are not UTF-8, show as '?'.
TEST_F(disk_directory_test, AccentedNamesShowTheirLetters) {
    dir.write("euro\xE2\x82\xAC", "x");
    dir.write("m\xC3\xBCller.rad", "x");
    dir.write("x\xFF", "x");
    run_until_key_wait();
    // The euro sign's three bytes give a single '?', not three.
    EXPECT_EQ(text_at(1, 3, 6), "euro? ");
    EXPECT_EQ(text_at(1, 4, 11), "m\x81ller.rad ");
    EXPECT_EQ(text_at(1, 5, 3), "x? ");
}

// The listing is drawn in the colours current at the key, as the rest of
// the screen is cleared in them.
TEST_F(disk_directory_test, PagesUseTheCurrentColours) {
    console::set_attribute(attr_of(blue, cyan));
    run_until_key_wait();
    EXPECT_EQ(attr_at(1, 1), attr_of(blue, cyan));
    EXPECT_EQ(attr_at(80, 25), attr_of(blue, cyan));
}

TEST_F(disk_directory_test, ScreenAndConsoleStateComeBack) {
    make_files(3);
    box(5, 5, 30, 12, cyan, red);
    console::window(6, 6, 29, 11);
    console::set_attribute(attr_of(blue, cyan));
    // The position counts from the window's corner at 6, 6, so 3, 4 is screen column 8, row 9. The
    // cursor values checked at the end are relative in the same way.
    console::goto_xy(3, 4);
    unsigned char before[screen_buffer_size];
    save_whole_screen(before);
    keys({'x'});
    EXPECT_EQ(disk_dir(), 0);
    unsigned char after[screen_buffer_size];
    save_whole_screen(after);
    EXPECT_EQ(std::memcmp(before, after, screen_save_bytes), 0);
    text_info ti;
    console::get_text_info(&ti);
    EXPECT_EQ(ti.winleft, 6);
    EXPECT_EQ(ti.wintop, 6);
    EXPECT_EQ(ti.winright, 29);
    EXPECT_EQ(ti.winbottom, 11);
    EXPECT_EQ(ti.attribute, attr_of(blue, cyan));
    EXPECT_EQ(ti.curx, 3);
    EXPECT_EQ(ti.cury, 4);
}

TEST(shown_directory, LongPathsKeepTheirEndAndFitTheHeader) {
    const std::string fits(54, 'a');
    const std::string one_over = "/" + std::string(54, 'b');
    // The path is 200 characters long. Of the 54 shown, three are dots and 51 come from its end:
    // two of the c's, the slash and the 48 d's.
    const std::string huge = "/" + std::string(150, 'c') + "/" + std::string(48, 'd');
    struct row {
        std::string path, shown;
    };
    const row rows[] = {
        {"/home/tech", "/home/tech"},
        {fits, fits},
        {one_over, "..." + std::string(51, 'b')},
        {huge, "...cc/" + std::string(48, 'd')},
        {"", ""},
    };
    for (const auto& r : rows) {
        char cur_dir[cur_dir_max + 1];
        shown_directory(r.path.c_str(), cur_dir);
        EXPECT_EQ(cur_dir, r.shown) << r.path;
    }
}

TEST_F(disk_directory_test, DeepCurrentDirectoryStaysOnTheHeaderRow) {
    std::string deep = dir.path();
    for (int i = 0; i < 4; ++i) deep += "/a-rather-long-directory-name";
    std::filesystem::create_directories(deep);
    // dir.write takes a name relative to the scratch directory, so its path and the slash after it
    // are cut off.
    dir.write(deep.substr(dir.path().size() + 1) + "/radio.rad", "x");
    ASSERT_EQ(chdir(deep.c_str()), 0);
    run_until_key_wait();
    char shown[cur_dir_max + 1];
    shown_directory(current_path().c_str(), shown);
    // The fixture's header still names the scratch directory, so the expected row is composed anew
    // after the chdir.
    EXPECT_EQ(row_text(1), padded("The current directory is " + std::string(shown)));
    EXPECT_EQ(text_at(1, 1, 28), "The current directory is ...");
    EXPECT_EQ(row_text(2), padded(""));
    EXPECT_EQ(text_at(1, 3, 9), "radio.rad");
}

}  // namespace
