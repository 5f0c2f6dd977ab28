/*
 * Gives each test a fresh current directory and removes it afterwards, and supplies a plain
 * channel and a personality comparison. SetUp records each directory only once it is known, so
 * TearDown can undo a setup that stopped halfway.
 */
#include "support/image_fixture.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

void image_test::SetUp() {
    console_test::SetUp();
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    old_dir = cwd;
    std::string templ = (std::filesystem::temp_directory_path() / "qor_image_XXXXXX").string();
    // mkdtemp writes the real name over the X's in place, so dir is taken from templ only
    // afterwards.
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    dir = templ;
    ASSERT_EQ(chdir(dir.c_str()), 0);
}

void image_test::TearDown() {
    if (!old_dir.empty()) {
        EXPECT_EQ(chdir(old_dir.c_str()), 0);
    }
    if (!dir.empty()) {
        std::error_code ec;
        // A test may have taken permissions off the directory; without them its entries could not
        // be removed. The error code keeps a failure from throwing.
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(dir, ec);
    }
    console_test::TearDown();
}

std::string image_test::file_text(const char* name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

conv_type plain_conventional() {
    conv_type c{};
    c.rx_freq = 450.0f;
    c.tx_freq = 450.0f;
    return c;
}

bool same_personality(const personality& a, const personality& b) {
    // Compared as bytes, so 0.0 and -0.0 differ while identical NaNs match.
    return std::memcmp(a.chan, b.chan, sizeof a.chan) == 0 &&
           std::memcmp(a.mode_array, b.mode_array, sizeof a.mode_array) == 0 &&
           std::memcmp(a.sys_freq_table, b.sys_freq_table, sizeof a.sys_freq_table) == 0 &&
           a.time_out_time == b.time_out_time &&
           std::memcmp(&a.scan_dwell_time, &b.scan_dwell_time, sizeof a.scan_dwell_time) == 0 &&
           a.en_chan_mon == b.en_chan_mon && a.pll_lock_time == b.pll_lock_time &&
           a.ltr_scan_time == b.ltr_scan_time && a.ltr_handshake == b.ltr_handshake &&
           a.ltr_inv == b.ltr_inv;
}
