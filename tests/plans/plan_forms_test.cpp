// Hand-written plans against the forms: a personality typed into the
// forms' own screens (the radio configuration, the channel forms, the
// system form, the service screen) builds the same image as a plan with the
// same values as typed.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "encoding/eeprom_image.h"
#include "encoding/personality.h"
#include "plans/plan_import.h"
#include "plans/plan_support.h"
#include "shell/main_menu.h"
#include "support/console_fixture.h"
#include "support/scratch_dir.h"
#include "ui/keys.h"

namespace {

using namespace plan_support;
using image = std::array<unsigned char, e2_size>;

const char* const channel_plan =
    "channel,type,rx_mhz,tx_mhz,rx_tone,tx_tone,busy_lockout,ltr_id,priority_id,home_repeater,"
    "system,block_low_id,block_high_id,id_transpond,interconnect,area,scan_list,scan_group,"
    "time_out_timer,rf_power,call_light\n"
    "1,C,463.5375,450.005,88.5,D023,1,,,,,,,,,,1,3,0,1,0\n"
    "2,T,,,,,,123,0,7,1,0,0,0,0,0,0,5,0,0,0\n";

const char* const systems_plan =
    "system,repeater,tx_mhz,rx_mhz\n"
    "1,1,451.0125,456.0125\n"
    "1,2,451.0375,456.03\n";

const char* const json_plan_text = R"({
  "radio": {"time_out_s": 44, "scan_dwell_s": 2.5, "channel_monitor": 1,
            "pll_lock_ms": 100, "ltr_scan_ms": 655, "ltr_handshake_ms": 456},
  "channels": [
    {"channel": 1, "type": "C", "rx_mhz": 463.5375, "tx_mhz": 450.005, "rx_tone": "88.5",
     "tx_tone": "D023", "busy_lockout": 1, "scan_list": 1, "scan_group": 3,
     "time_out_timer": 0, "rf_power": 1, "call_light": 0},
    {"channel": 2, "type": "T", "ltr_id": 123, "priority_id": 0, "home_repeater": 7,
     "system": 1, "block_low_id": 0, "block_high_id": 0, "id_transpond": 0,
     "interconnect": 0, "area": 0, "scan_list": 0, "scan_group": 5, "time_out_timer": 0,
     "rf_power": 0, "call_light": 0}
  ],
  "systems": [{"system": 1, "repeaters": [
    {"repeater": 1, "tx_mhz": 451.0125, "rx_mhz": 456.0125},
    {"repeater": 2, "tx_mhz": 451.0375, "rx_mhz": 456.03}]}]
}
)";

class PlanForms : public console_test {
  protected:
    void SetUp() override {
        console_test::SetUp();
        main_menu_start(ctx);
    }
    void script(const std::vector<int>& k) {
        for (int key : k) backend.push_keys({key});
    }
    static std::vector<int> text(const std::string& s) { return {s.begin(), s.end()}; }
    void menu(int key, std::initializer_list<std::vector<int>> parts) {
        script({key});
        for (const auto& p : parts) script(p);
        EXPECT_TRUE(main_menu_step(ctx));
        EXPECT_EQ(backend.keys_left(), 0u);
    }
    // On the system form: from the system number to field k, type, and back.
    static std::vector<int> system_field(int k, const std::string& typed) {
        std::vector<int> keys(k, key_down);
        keys.push_back(key_cr);
        for (char c : typed) keys.push_back(c);
        keys.insert(keys.end(), k, key_up);
        return keys;
    }

    // Types the personality of the plans above into the forms.
    image through_the_forms() {
        menu('2', {{key_cr}, text("44\r"), {key_down, key_cr}, text("2.5\r"), {key_esc}});
        menu('@', {{key_cr}, text("100\r"), {key_esc}});
        menu('3',
             {
                 {key_right, key_cr, 'c', key_cr},
                 {key_cr},
                 text("463.5375\r"),
                 {key_down, key_cr},
                 text("450.005\r"),                // moved to 450.0000
                 {key_down, key_cr, '1', key_cr},  // decoding CTCSS
                 {key_down, key_cr, '2', key_cr},  // encoding DPL
                 {key_down, key_cr, '1', key_cr},  // busy lock-out
                 {key_down, key_cr, '1', key_cr},  // scan list
                 {key_down, key_cr, '3', key_cr},  // scan group 3
                 {key_down, key_cr},
                 text("88.5\r"),
                 {key_down, key_cr},
                 text("23\r"),
                 {key_down, key_cr, '1', key_cr},            // option A: no bit for it
                 {key_down, key_down, key_cr, '1', key_cr},  // high power
                 {key_f4},                                   // saved; channel 2
                 {key_right, key_cr, 't', key_cr},
                 {key_cr},
                 text("123\r"),
                 {key_down, key_down, key_cr},
                 text("7\r"),
                 {key_down, key_cr},
                 text("1\r"),
                 {key_down, key_down, key_down, key_down, key_down, key_down, key_cr, '5', key_cr},
                 {key_f2},
             });
        menu('4', {system_field(1, "451.0125\r"),
                   system_field(2, "456.0125\r"),
                   system_field(3, "451.0375\r"),
                   system_field(4, "456.03\r"),
                   {key_f2}});
        image built{};
        EXPECT_EQ(image_build(ctx.radio.p, built.data()), image_build_result::built);
        return built;
    }

    // The forms take the nearest frequency the radio makes, as an import
    // does when told to. The import starts from p.
    static image import(plan_input in, personality p) {
        in.nearest = true;
        plan_report report;
        EXPECT_TRUE(plan_import(in, report, p)) << messages(report);
        image built{};
        EXPECT_EQ(image_build(p, built.data()), image_build_result::built);
        return built;
    }

    static personality decoded(const image& i) {
        personality p;
        image_decode(i.data(), p);
        return p;
    }

    static inline menu_context ctx;
    scratch_dir dir;
};

TEST_F(PlanForms, HandWrittenPlansBuildTheImageOfTheForms) {
    image forms = through_the_forms();
    ASSERT_EQ(ctx.radio.p.mode_array[2], 'T');
    ASSERT_EQ(forms[4], 2);    // two channels
    ASSERT_EQ(forms[2], 4);    // 44 s went to 40
    ASSERT_EQ(forms[7], 19);   // 2.5 s went to 19 steps of 0.131 s
    ASSERT_EQ(forms[22], 13);  // 100 ms went to 13 steps of 8 ms

    // JSON: the radio-wide settings with the plan.
    EXPECT_EQ(import(json_plan(json_plan_text), personality{}), forms);

    // CSV: the radio-wide settings from the file (--base).
    EXPECT_EQ(import(csv_plan(channel_plan, systems_plan), decoded(forms)), forms);
}

// The same plan written the way spreadsheets write: a byte-order mark, CR LF
// line ends, every field quoted.
TEST_F(PlanForms, QuotesLineEndsAndByteOrderMarkReadTheSame) {
    image forms = through_the_forms();
    auto spreadsheet = [](const std::string& plain) {
        std::string out = "\xEF\xBB\xBF\"";
        for (char c : plain) {
            if (c == ',')
                out += "\",\"";
            else if (c == '\n')
                out += "\"\r\n\"";
            else
                out += c;
        }
        out.pop_back();  // the quote opened after the last line end
        return out;
    };
    EXPECT_EQ(
        import(csv_plan(spreadsheet(channel_plan), spreadsheet(systems_plan)), decoded(forms)),
        forms);
}

}  // namespace
