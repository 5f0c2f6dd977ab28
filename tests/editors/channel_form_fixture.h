// What the conventional and the LTR form tests share: channel 1 of one
// type, with the values a new channel of that type starts with, edited on
// its form through scripted keys.
#pragma once

#include <string>
#include <vector>

#include "editors/channel_list.h"
#include "editors/edit_channel_data.h"
#include "encoding/personality.h"
#include "support/console_fixture.h"
#include "ui/keys.h"

class channel_form_test : public console_test {
  protected:
    explicit channel_form_test(char letter) : letter_(letter) {}

    void SetUp() override {
        console_test::SetUp();
        p.mode_array[1] = letter_;
        int c = 1;
        chan_list_maint(p, cmd_new_type, &c);
        ltr_or_conv_un_cp(&p.chan[1], &image, letter_);
    }

    // Shows channel `number` on the form, runs the script and ends it with
    // ESC; returns the command.
    int run(const std::vector<int>& script, int number = 1) {
        for (int k : script) backend.push_keys({k});
        backend.push_keys({key_esc});
        char mode = letter_;
        int next = -5;
        int r = edit_channel_data(p, &image, &mode, number, &next);
        EXPECT_EQ(next, -5);
        EXPECT_EQ(backend.keys_left(), 0u);
        return r;
    }

    // Down `downs` times from the first field and CR: the script ends
    // inside that field's entry, with its prompt showing.
    void open_field(int downs) {
        std::vector<int> s(downs, key_down);
        s.push_back(key_cr);
        for (int key : s) backend.push_keys({key});
        char mode = letter_;
        int next = 0;
        EXPECT_THROW(edit_channel_data(p, &image, &mode, 1, &next), script_exhausted);
    }

    // Down `downs` times from the first field, CR, then the typed text.
    static std::vector<int> edit(int downs, const std::string& typed) {
        std::vector<int> s(downs, key_down);
        s.push_back(key_cr);
        s.insert(s.end(), typed.begin(), typed.end());
        return s;
    }

    personality p;
    ltr_or_conv image{};

  private:
    char letter_;
};
