#include "files/data_file.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "editors/system_list.h"
#include "encoding/eeprom_image.h"
#include "encoding/personality.h"
#include "support/console_fixture.h"
#include "support/file_size_limit.h"
#include "support/ordinary_user.h"
#include "support/past_end_image.h"
#include "support/scratch_dir.h"
#include "ui/keys.h"

namespace {

namespace fs = std::filesystem;

using bytes = std::vector<unsigned char>;

// Dialog rows in screen coordinates: the box's window starts at 10, 10.
constexpr int name_col = 30, name_row = 14;
constexpr int message_col = 11, message_row = 19;

// Conventional and trunked channels and one system: every record form.
void load_personality(personality& p) {
    p.time_out_time = 30;
    p.en_chan_mon = 0;
    p.mode_array[1] = 'C';
    p.chan[1].convent = conv_type{451.0125f, 456.0125f, 1, 100.0f, 2, 23.0f, 1, 1, 3, 0, 1, 1, 0};
    p.mode_array[2] = 'T';
    p.chan[2].ltr = ltr_type{12, 200, 5, 1, 1, 10, 20, 0, 1, 1, 7, 1, 0, 0, 1};
    p.sys_freq_table[1].sys_used = 1;
    sys_tx(p.sys_freq_table[1], 1) = 451.5f;
    sys_rx(p.sys_freq_table[1], 1) = 456.5f;
}

class data_file_test : public console_test {
  protected:
    void SetUp() override {
        console_test::SetUp();
        dir.enter();
        std::strcpy(name, "radio.rad");
    }
    int save() { return write_to_disk(name, p, menu_image); }
    int load() { return read_from_disk(name, p, menu_image); }
    // The image of the personality as it stands.
    bytes current_image() {
        unsigned char image[e2_size];
        EXPECT_EQ(image_build(p, image), image_build_result::built);
        return bytes(image, image + e2_size);
    }
    void expect_load_told(std::initializer_list<const char*> names, const char* message);
    // Runs a dialog until it waits for a key the script does not hold.
    template <typename F>
    static void until_key_wait(F run) {
        EXPECT_THROW(run(), script_exhausted);
    }
    bool message_shown(const std::string& text) {
        return shows(message_col, message_row, text, white, red);
    }

    scratch_dir dir;
    char name[60];
    personality p;
    unsigned char menu_image[e2_size] = {};
};

// The dialogs' texts are the golden screens save_dialog and load_dialog.
TEST_F(data_file_test, DialogsShowTheNameAndEscapeTouchesNoFile) {
    for (bool saving : {true, false}) {
        SCOPED_TRACE(saving ? "save" : "load");
        until_key_wait([&] { saving ? save() : load(); });
        EXPECT_TRUE(shows(name_col, name_row, "radio.rad   ", blue, cyan));
        keys({key_esc});
        EXPECT_EQ(saving ? save() : load(), 0);
    }
    EXPECT_FALSE(fs::exists(dir / "radio.rad"));
}

// A new name is typed white on black over the old one and kept after ESC,
// also when it is empty.
TEST_F(data_file_test, TypedNameIsKeptAfterEscape) {
    keys({key_cr});
    type("fleet");
    until_key_wait([&] { save(); });
    EXPECT_EQ(help_line(), "Enter filename and (optional) path");
    EXPECT_TRUE(shows(name_col, name_row, "fleet", white, black));

    keys({key_cr});
    type("fleet/a.rad\r");
    until_key_wait([&] { save(); });
    EXPECT_TRUE(shows(name_col, name_row, "fleet/a.rad ", blue, cyan));
    keys({key_esc});
    EXPECT_EQ(save(), 0);
    EXPECT_STREQ(name, "fleet/a.rad");

    keys({key_cr, key_cr, key_esc});
    EXPECT_EQ(load(), 0);
    EXPECT_STREQ(name, "");
}

TEST_F(data_file_test, SavedFileIsTheImageAndLoadsBack) {
    load_personality(p);
    keys({'w'});
    EXPECT_EQ(save(), 0);
    const bytes saved = dir.read("radio.rad");
    ASSERT_EQ(saved.size(), static_cast<std::size_t>(e2_size));
    EXPECT_EQ(saved, current_image());

    personality_clear(p);
    std::memset(menu_image, 0, e2_size);
    keys({'r'});
    EXPECT_EQ(load(), 0);
    EXPECT_EQ(p.mode_array[1], 'C');
    EXPECT_EQ(p.mode_array[2], 'T');
    EXPECT_EQ(current_image(), saved);
    EXPECT_EQ(backend.keys_left(), 0u);
}

// The screen's name is code page 437; the file on disk carries the same
// characters in UTF-8, as the rest of the system names them.
TEST_F(data_file_test, NamesWithAccentsAreTheSameOnDisk) {
    load_personality(p);
    std::strcpy(name, "m\x81ller.rad");  // "müller.rad"
    keys({'w'});
    EXPECT_EQ(save(), 0);
    EXPECT_EQ(dir.read("m\xC3\xBCller.rad"), current_image());
    personality_clear(p);
    keys({'r'});
    EXPECT_EQ(load(), 0);
    EXPECT_EQ(p.mode_array[2], 'T');
    EXPECT_EQ(backend.keys_left(), 0u);
}

TEST_F(data_file_test, OverwriteIsAskedFirst) {
    const bytes old_bytes = {'o', 'l', 'd'};
    dir.write("radio.rad", old_bytes);
    dir.write(".hidden.rad", old_bytes);

    keys({'W'});
    until_key_wait([&] { save(); });
    EXPECT_TRUE(message_shown("           Overwrite existing file?      "));
    EXPECT_EQ(help_line(), "Type 'y' to overwrite, any other key to cancel");
    keys({'n', key_esc});  // back to the dialog, then out
    EXPECT_EQ(save(), 0);
    keys({'W', key_esc});  // ESC at the question leaves at once
    EXPECT_EQ(save(), 0);
    EXPECT_EQ(dir.read("radio.rad"), old_bytes);
    EXPECT_EQ(backend.keys_left(), 0u);

    // A hidden file is asked about too, not replaced unseen.
    std::strcpy(name, ".hidden.rad");
    keys({'W', 'n', key_esc});
    EXPECT_EQ(save(), 0);
    EXPECT_EQ(dir.read(".hidden.rad"), old_bytes);

    keys({'W', 'y'});
    EXPECT_EQ(save(), 0);
    EXPECT_EQ(dir.read(".hidden.rad").size(), static_cast<std::size_t>(e2_size));
}

// Names that cannot be a data file: told on row 10, back to the dialog.
TEST_F(data_file_test, NamesThatCannotBeSavedAreTold) {
    fs::create_directory(dir / "sub");
    for (const char* bad : {"", "sub", "nowhere/radio.rad"}) {
        SCOPED_TRACE(bad);
        std::strcpy(name, bad);
        keys({'W'});
        until_key_wait([&] { save(); });
        EXPECT_TRUE(message_shown("    Cannot open specified file     "));
        EXPECT_EQ(help_line(), "Type any key to continue");
        keys({'x', key_esc});
        EXPECT_EQ(save(), 0);
    }
    EXPECT_EQ(backend.keys_left(), 0u);
}

// A write that fails half way (the file size limit holds for every user,
// root included) is told, and the file it was to replace is untouched.
TEST_F(data_file_test, FailedWriteKeepsTheOldFileAndIsTold) {
    const bytes old_bytes(300, 0x5A);
    dir.write("radio.rad", old_bytes);
    file_size_limit limit(1000);
    ASSERT_TRUE(limit.holds());
    keys({'W', 'y'});
    until_key_wait([&] { save(); });
    limit.lift();

    EXPECT_TRUE(message_shown("    Cannot write specified file    "));
    EXPECT_EQ(help_line(), "Type any key to continue");
    EXPECT_EQ(dir.read("radio.rad"), old_bytes);
    keys({'x', key_esc});
    EXPECT_EQ(save(), 0);
    EXPECT_EQ(dir.read("radio.rad"), old_bytes);
    // No temporary file is left behind (the image writer's dump is there).
    for (const auto& e : fs::directory_iterator(dir.path())) {
        std::string n = e.path().filename();
        EXPECT_TRUE(n == "radio.rad" || n == "eeprom.dum") << n;
    }
}

// One's own writable file in a directory one may not write: the save needs
// the directory for its temporary file, and says so.
TEST_F(data_file_test, ReadOnlyDirectoryKeepsTheOldFile) {
    const bytes old_bytes = {'o', 'l', 'd'};
    fs::permissions(dir.path(), fs::perms(0755));
    fs::create_directory(dir / "ro");
    dir.write("ro/radio.rad", old_bytes);
    if (geteuid() == 0) {
        ASSERT_EQ(chown((dir / "ro/radio.rad").c_str(), ordinary_uid, ordinary_uid), 0);
    }
    fs::permissions(dir / "ro", fs::perms(0555));
    for (const char* file : {"ro/radio.rad", "ro/new.rad"}) {
        SCOPED_TRACE(file);
        std::strcpy(name, file);
        keys({'W'});
        if (fs::exists(dir / file)) keys({'y'});  // the overwrite question
        EXPECT_TRUE(as_ordinary_user([&] {
            try {
                save();
            } catch (const script_exhausted&) {
            }
            return message_shown("          Directory is not writable      ") &&
                   help_line() ==
                       "The save needs to write in the file's directory; type any key to continue";
        }));
    }
    fs::permissions(dir / "ro", fs::perms(0755));
    EXPECT_EQ(dir.read("ro/radio.rad"), old_bytes);
    EXPECT_FALSE(fs::exists(dir / "ro/new.rad"));
}

// Files of the wrong size are refused on the help line with the beep, and
// the personality stays as it was.
TEST_F(data_file_test, WrongSizesAreRefused) {
    struct row {
        std::size_t size;
        const char* help;
    };
    const row rows[] = {
        {0, "Input file read error, type a key to continue"},
        {2047, "Input file read error, type a key to continue"},
        {2049, "Invalid file type, type a key to continue"},
    };
    load_personality(p);
    const bytes before = current_image();
    for (const auto& r : rows) {
        SCOPED_TRACE(r.size);
        dir.write("radio.rad", bytes(r.size, 0x00));
        clock.tones.clear();
        keys({'R', 'x'});
        EXPECT_EQ(load(), 1);
        EXPECT_EQ(help_line(), r.help);
        EXPECT_EQ(clock.tones, (std::vector<recorded_tone>{{1000, 500}}));
        EXPECT_EQ(current_image(), before);
        EXPECT_EQ(p.mode_array[3], 'U');
    }
}

// Loading each name shows the message with its hint; any key goes back
// to the dialog, ESC there or at the message leaves it.
void data_file_test::expect_load_told(std::initializer_list<const char*> names,
                                      const char* message) {
    for (const char* n : names) {
        SCOPED_TRACE(n);
        std::strcpy(name, n);
        keys({'R'});
        until_key_wait([&] { load(); });
        EXPECT_TRUE(message_shown(message));
        EXPECT_EQ(help_line(), "Type any key to continue");
        keys({'x', key_esc});
        EXPECT_EQ(load(), 0);
        keys({'R', key_esc});
        EXPECT_EQ(load(), 0);
    }
    EXPECT_EQ(backend.keys_left(), 0u);
}

// No such file, a link to none, an empty name, a hidden file: "File does
// not exist!"; ESC there leaves the dialog, any other key goes back to it.
TEST_F(data_file_test, MissingFilesAreTold) {
    dir.write(".radio.rad", bytes(e2_size, 0xFF));
    fs::create_symlink("none.rad", dir / "gone.rad");
    expect_load_told({"none.rad", "gone.rad", "", ".radio.rad"},
                     "           File does not exist!      ");
}

// Names that stand for something other than a file of bytes are told as
// such, not as missing: a directory, a pipe, a device, a loop of links.
TEST_F(data_file_test, NotRegularFilesAreTold) {
    fs::create_directory(dir / "sub");
    fs::create_symlink("sub", dir / "sub.rad");
    ASSERT_EQ(mkfifo((dir / "pipe.rad").c_str(), 0600), 0);
    fs::create_symlink("loop.rad", dir / "loop.rad");
    expect_load_told({"sub", "sub.rad", "pipe.rad", "/dev/null", "loop.rad"},
                     "           Not a regular file!      ");
}

// An image the radio could not take is refused with its reason on the help
// line and the beep; a key goes back to the dialog with nothing changed.
TEST_F(data_file_test, RefusedImagesGoBackToTheDialog) {
    struct row {
        const char* what;
        void (*spoil)(bytes&);
        const char* help;
    };
    const row rows[] = {
        {"another reference", [](bytes& i) { i[12] = 0x09; },
         "Reference frequency in software does not match input!!!"},
        {"51 channels", [](bytes& i) { i[4] = 51; },
         "This image holds more than 50 channels; nothing was changed"},
        {"system 100 on channel 2", [](bytes& i) { i[48 + 16 + 6] = 100; },
         "This image names a trunked system above 99; nothing was changed"},
        // Changed: such a file was loaded, the repeaters past the end read as
        // 0.0 without a word.
        {"system 9 of fifty channels",
         [](bytes& i) { i = past_end_image(); },
         "This image's repeaters run past its end; nothing was changed"},
    };
    load_personality(p);
    const bytes before = current_image();
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        bytes image = before;
        r.spoil(image);
        dir.write("radio.rad", image);
        clock.tones.clear();
        keys({'R'});
        until_key_wait([&] { load(); });
        EXPECT_EQ(help_line(), r.help);
        EXPECT_EQ(clock.tones, (std::vector<recorded_tone>{{1000, 500}}));
        keys({'R', 'x'});
        until_key_wait([&] { load(); });
        EXPECT_EQ(help_line(), "Type <CR> to select a different filename, 'R' to Read");
        keys({key_esc});
        EXPECT_EQ(load(), 0);
        EXPECT_EQ(current_image(), before);
        EXPECT_EQ(p.mode_array[3], 'U');
    }
}

// A personality too large for the image: the writer's message, back to the
// dialog, and the existing file is not touched.
TEST_F(data_file_test, PersonalityTooLargeLeavesTheFile) {
    const bytes old_bytes = {'o', 'l', 'd'};
    dir.write("radio.rad", old_bytes);
    for (int ch = 1; ch <= 8; ++ch) {
        p.mode_array[ch] = 'T';
        p.chan[ch].ltr = ltr_type{};
        p.chan[ch].ltr.sys_num = 1;
    }
    for (int s = 1; s <= 13; ++s) p.sys_freq_table[s].sys_used = 1;
    keys({'W', 'y', 'x'});
    until_key_wait([&] { save(); });
    EXPECT_EQ(help_line(), "Type <CR> to select a different filename, 'W' to write");
    keys({key_esc});
    EXPECT_EQ(save(), 0);
    EXPECT_EQ(dir.read("radio.rad"), old_bytes);
}

// Channels and systems the image cannot carry are named on the help line
// with the beep before the save; a key, and the save goes on as ever.
TEST_F(data_file_test, LeftOutChannelsAndSystemsAreNamedFirst) {
    struct row {
        const char* what;
        void (*prepare)(personality&);
        const char* help;
    };
    const row rows[] = {
        {"a channel above an unprogrammed one",
         [](personality& q) {
             load_personality(q);
             q.mode_array[4] = 'C';
             q.chan[4].convent = q.chan[1].convent;
         },
         "Not saved: channel 4; type a key"},
        {"F1 on system 1 of three",
         [](personality& q) {
             load_personality(q);
             q.sys_freq_table[2] = q.sys_freq_table[1];
             q.sys_freq_table[3] = q.sys_freq_table[1];
             int system = 1;
             sys_list_maint(q, cmd_insert, &system);
         },
         "Not saved: systems 3-4; type a key"},
        {"systems without a trunked channel",
         [](personality& q) {
             load_personality(q);
             q.mode_array[2] = 'U';
         },
         "Not saved: system 1; type a key"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        personality_clear(p);
        r.prepare(p);
        std::remove("radio.rad");
        clock.tones.clear();
        keys({'W'});
        until_key_wait([&] { save(); });
        EXPECT_EQ(help_line(), r.help);
        EXPECT_EQ(clock.tones, (std::vector<recorded_tone>{{1000, 500}}));
        EXPECT_FALSE(fs::exists(dir / "radio.rad"));
        keys({'W', 'x'});
        EXPECT_EQ(save(), 0);
        EXPECT_EQ(dir.read("radio.rad"), current_image());
        EXPECT_EQ(backend.keys_left(), 0u);
    }
}

}  // namespace
