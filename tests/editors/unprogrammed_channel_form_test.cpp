/*
 * Plays scripted key presses into the form of an unprogrammed channel and checks the command it
 * returns, the screen it leaves and what it writes through its pointers. Most cases go through
 * run(), which expects the form to end exactly when the script does. Cases that look at the form
 * while it still waits call edit_channel_data directly and let the keys run out, so that
 * script_exhausted stops it in mid-wait. The mode letter and the jump target belong to the fixture
 * and carry over from one run to the next within a test.
 */
#include "editors/unprogrammed_channel_form.h"

#include <string>
#include <vector>

#include "editors/edit_channel_data.h"
#include "encoding/personality.h"
#include "support/console_fixture.h"
#include "ui/keys.h"

namespace {

class unprogrammed_channel_form : public console_test {
  protected:
    // Runs the form of channel `number`; the script must end it.
    int run(const std::vector<int>& script, int number) {
        for (int k : script) backend.push_keys({k});
        int r = edit_channel_data(p, &image, &mode, number, &next);
        // A key left over would mean the form ended too early, and it would also be read by the
        // next run of the same test.
        EXPECT_EQ(backend.keys_left(), 0u);
        return r;
    }
    static std::vector<int> typed(std::vector<int> s, const std::string& text) {
        // Characters become key codes one for one, so "\r" in the text acts as the CR key.
        s.insert(s.end(), text.begin(), text.end());
        return s;
    }

    personality p;
    ltr_or_conv image{};
    char mode = 'U';
    // No channel has this number, so finding -5 afterwards shows that the form did not write a
    // jump target.
    int next = -5;
};

const recorded_tone error_tone{1000, 500};
constexpr const char* loop_prompt = "Type a Carriage Return (CR) to edit this field";

// The labels and the function-key panel are the golden screen
// unprogrammed_channel.
TEST_F(unprogrammed_channel_form, NumberColoursAndCursor) {
    // The form has to set its own colours; without this line a leftover attribute could hide that
    // it does not.
    console::set_attribute(attr_of(white, black));  // whatever was in force
    EXPECT_EQ(run({key_esc}, 5), cmd_exit);
    // Mended: the number is written blue on cyan like every shown value.
    EXPECT_TRUE(shows(19, 6, "5 ", blue, cyan));
    EXPECT_EQ(help_line(), loop_prompt);
    EXPECT_EQ(console::where_x(), 19);
    EXPECT_EQ(console::where_y(), 6);
    EXPECT_EQ(next, -5);
}

TEST_F(unprogrammed_channel_form, FunctionKeysGiveTheirCommands) {
    const struct {
        int key, cmd;
    } cases[] = {{key_esc, cmd_exit},     {key_f1, cmd_insert},    {key_f2, cmd_save_exit},
                 {key_f3, cmd_save_prev}, {key_f4, cmd_save_next}, {key_f10, cmd_delete}};
    for (const auto& c : cases) EXPECT_EQ(run({c.key}, 1), c.cmd);
    EXPECT_EQ(mode, 'U');
}

TEST_F(unprogrammed_channel_form, ArrowsLeftAndRightMoveUpAndDownDoNot) {
    const struct {
        std::vector<int> script;
        // Column 19 is the number field and 70 the type field; two steps right wrap from 19 over
        // 70 back to 19.
        int col;
    } cases[] = {
        {{key_right}, 70}, {{key_right, key_right}, 19}, {{key_left}, 70},
        {{key_down}, 19},  {{key_right, key_up}, 70},    {{key_right, key_down}, 70},
    };
    for (const auto& c : cases) {
        std::vector<int> s = c.script;
        s.push_back(key_esc);
        run(s, 1);
        EXPECT_EQ(console::where_x(), c.col);
        EXPECT_EQ(console::where_y(), 6);
    }
}

TEST_F(unprogrammed_channel_form, NumberOutsideOneToFiftyIsIgnored) {
    // 0 and 51 lie just outside the range and a bare CR enters nothing. "123" has no CR of its
    // own, yet the single ESC after it must still end the form.
    for (const char* t : {"0\r", "51\r", "\r", "123"}) {
        SCOPED_TRACE(t);
        clock.tones.clear();
        std::vector<int> s = typed({key_cr}, t);
        s.push_back(key_esc);
        EXPECT_EQ(run(s, 4), cmd_exit);
        EXPECT_EQ(next, -5);
        EXPECT_TRUE(shows(19, 6, "4 ", blue, cyan));
        EXPECT_TRUE(clock.tones.empty());
        EXPECT_EQ(help_line(), loop_prompt);
    }
}

TEST_F(unprogrammed_channel_form, JumpOnlyOverProgrammedChannels) {
    // With 1 to 4 programmed, 5 is the highest channel with no gap beneath it. A jump to 3 or 5 is
    // allowed, even to 5 from channel 5 itself, while 7 is refused.
    for (int n = 1; n <= 4; ++n) p.mode_array[n] = 'C';
    EXPECT_EQ(run(typed({key_cr}, "3\r"), 5), cmd_goto);
    EXPECT_EQ(next, 3);
    EXPECT_EQ(run(typed({key_cr}, "5\r"), 5), cmd_goto);
    EXPECT_EQ(next, 5);
    EXPECT_TRUE(clock.tones.empty());

    // 7 has channel 5 unprogrammed beneath it: message, beep, a key taken.
    next = -5;
    for (int k : typed({key_cr}, "7\r")) backend.push_keys({k});
    // Taken by the message as its "any key"; the form then goes round again, finds no more keys
    // and throws.
    backend.push_keys({'z'});
    EXPECT_THROW(edit_channel_data(p, &image, &mode, 5, &next), script_exhausted);
    EXPECT_EQ(next, -5);
    EXPECT_EQ(clock.tones, std::vector<recorded_tone>{error_tone});
    EXPECT_TRUE(shows(19, 6, "5 ", blue, cyan));
    EXPECT_EQ(help_line(), loop_prompt);  // the loop prompts again

    // Before the key: the message is up.
    for (int k : typed({key_cr}, "7\r")) backend.push_keys({k});
    // This time no key follows the refused number, so the exception comes while the message is
    // still waiting and its text can be read.
    EXPECT_THROW(edit_channel_data(p, &image, &mode, 5, &next), script_exhausted);
    EXPECT_EQ(help_line(), "There are unprogrammed channels beneath this channel! Type a key");
    EXPECT_EQ(console::where_x(), 19);
}

TEST_F(unprogrammed_channel_form, TypeField) {
    // An accepted letter ends the form at once, without ESC, and a lower-case one is stored as a
    // capital.
    EXPECT_EQ(run(typed({key_right, key_cr}, "c\r"), 1), cmd_new_type);
    EXPECT_EQ(mode, 'C');
    mode = 'U';
    EXPECT_EQ(run(typed({key_right, key_cr}, "t\r"), 1), cmd_new_type);
    EXPECT_EQ(mode, 'T');

    // ESC or a bare CR leaves 'U' shown.
    for (int k : {int{key_esc}, int{key_cr}}) {
        mode = 'U';
        EXPECT_EQ(run({key_right, key_cr, k, key_esc}, 1), cmd_exit);
        EXPECT_EQ(mode, 'U');
        EXPECT_TRUE(shows(70, 6, "U", blue, cyan));
    }
    // Another letter is blanked out and the type does not change.
    mode = 'U';
    // The closing \x1b is ESC: the refused letter keeps the form open, so the script has to end
    // it.
    EXPECT_EQ(run(typed({key_right, key_cr}, "x\r\x1b"), 1), cmd_exit);
    EXPECT_EQ(mode, 'U');
    EXPECT_TRUE(shows(70, 6, " ", blue, cyan));
    EXPECT_EQ(console::where_x(), 70);
    // The prompt of the field.
    for (int k : {int{key_right}, int{key_cr}}) backend.push_keys({k});
    EXPECT_THROW(edit_channel_data(p, &image, &mode, 1, &next), script_exhausted);
    EXPECT_EQ(help_line(), "Enter \"C\" for Conventional, \"T\" for Trunking");
    EXPECT_TRUE(clock.tones.empty());
}

TEST_F(unprogrammed_channel_form, UnknownModeLetterDrawsNothing) {
    const std::string row = row_text(2);
    mode = 'X';
    // No key is scripted, so a form that waited for input here would throw instead of returning.
    EXPECT_EQ(edit_channel_data(p, &image, &mode, 1, &next), cmd_bad_mode);
    EXPECT_EQ(row_text(2), row);
}

TEST_F(unprogrammed_channel_form, StateMachine) {
    EXPECT_EQ(un_pr_state_mach(ch_num_ent, key_right), c_or_t_ent);
    EXPECT_EQ(un_pr_state_mach(ch_num_ent, key_left), c_or_t_ent);
    // Arrows lead from a _mod state to the plain state of a field, whereas CR leaves
    // ch_num_ent_mod as it is.
    EXPECT_EQ(un_pr_state_mach(c_or_t_ent_mod, key_right), ch_num_ent);
    EXPECT_EQ(un_pr_state_mach(c_or_t_ent_mod, key_up), c_or_t_ent);
    EXPECT_EQ(un_pr_state_mach(ch_num_ent, key_down), ch_num_ent);
    EXPECT_EQ(un_pr_state_mach(ch_num_ent_mod, key_cr), ch_num_ent_mod);
}

}  // namespace
