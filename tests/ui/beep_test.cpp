// A beep holds the program for its tone only while no key is waiting: the
// terminal's bell has no length, and keys typed on must not pile up behind
// the beeps they cause. On the virtual clock the tones and their lengths
// stay those asked; the tones a waiting key cut short are counted.
#include <gtest/gtest.h>

#include <vector>

#include "shell/main_menu.h"
#include "support/console_fixture.h"
#include "ui/keys.h"
#include "ui/text_functions.h"

namespace {

using beep_wait = console_test;

TEST_F(beep_wait, AWaitingKeyCutsTheToneShortAndStaysForTheProgram) {
    beep(1000, 200);  // nothing typed: the whole tone
    EXPECT_EQ(clock.tones_cut_short, 0);

    keys({'a'});
    error_beep();
    EXPECT_EQ(clock.tones_cut_short, 1);
    EXPECT_EQ(read_char(), 'a');

    // A key that only comes later does not cut the tone.
    backend.push_keys_when([this] { return clock.now_ms() >= 5000; }, {'b'});
    beep(1000, 200);
    EXPECT_EQ(clock.tones_cut_short, 1);

    EXPECT_EQ(clock.tones, (std::vector<recorded_tone>{{1000, 200}, {1000, 500}, {1000, 200}}));
    EXPECT_EQ(clock.now_ms(), 900u);
}

TEST_F(beep_wait, UnofferedKeysAtTheMenuDoNotHoldUpTheNextKey) {
    menu_context ctx;
    main_menu_start(ctx);
    for (int i = 0; i < 100; ++i) keys({key_cr});
    keys({'1'});
    // The key that leaves the information screen comes only once it shows.
    backend.push_keys_when(
        [] { return console_test::text_at(2, 3, 29) == "Telquin Programming Software."; },
        {key_esc});
    for (int i = 0; i < 101; ++i) ASSERT_TRUE(main_menu_step(ctx));
    EXPECT_EQ(backend.keys_left(), 0u);
    EXPECT_EQ(clock.tones, std::vector<recorded_tone>(100, {1000, 200}));
    EXPECT_EQ(clock.tones_cut_short, 100);
}

}  // namespace
