/*
 * Checks the LTR channel form against a table that holds, for each of its fifteen fields, the
 * record member, screen position, prompt, width and limits. The inherited fixture owns the record
 * image and runs the form on it, so a value typed through run or set through l is the same
 * storage. A table index doubles as the number of Downs from the first field, which ties the table
 * to the visiting order of ltr_state_mach. Changing that order means reordering the table and the
 * literal indexes in the later tests.
 */
#include "editors/ltr_channel_form.h"

#include <string>
#include <vector>

#include "editors/channel_form_fixture.h"
#include "encoding/personality.h"
#include "ui/keys.h"

namespace {

class ltr_channel_form : public channel_form_test {
  protected:
    ltr_channel_form() : channel_form_test('T') {}

    // Refers to the LTR part of the inherited image, which is constructed before this member.
    // Assigning a new value to image keeps the reference valid, since the object itself stays in
    // place.
    ltr_type& l = image.ltr;
};

struct field_case {
    // A pointer to member lets one loop read and write every field of the record as l.*f.field.
    int ltr_type::*field;
    const char* label;  // names the field in failures
    int value_col, value_row;
    const char* prompt;
    // Width is the number of digits the entry takes; lo and hi are the inclusive limits for a
    // typed number. A new record may lie outside them: System number starts at 0 although its
    // entry begins at 1.
    int width, lo, hi;
};

// In the visiting order of the state table.
const field_case fields[] = {
    {&ltr_type::ltr_id, "LTR ID code", 53, 4, "Enter the ID to encode for this channel", 3, 0, 249},
    {&ltr_type::pri_rx_id, "Priority RX ID", 27, 6,
     "Enter the optional ID to decode (other than the code above.)", 3, 0, 249},
    {&ltr_type::home_chan, "Home repeater number", 27, 7,
     "Enter the radio's home repeater number for this channel", 2, 0, 99},
    {&ltr_type::sys_num, "System number", 27, 8,
     "Enter the system number to use for the frequencies of these repeaters", 2, 1, 99},
    {&ltr_type::id_transp_enb, "ID transpond enable", 27, 9,
     "0=disable, 1=Use received id as tx id for transmissions after block decode.", 1, 0, 1},
    {&ltr_type::blk_dec_low_id, "Block decode, low ID", 27, 11,
     "This is the lowest ID of the block decoder", 3, 0, 249},
    {&ltr_type::interconnect, "Interconnect", 27, 13,
     "Enter 0 if this is a normal channel, 1 if it uses an interconnect", 1, 0, 1},
    {&ltr_type::call_led, "Call LED", 27, 14, "Enter 0 to disable, 1 to enable", 1, 0, 1},
    {&ltr_type::scanner, "Scanner IN/OUT", 27, 15, "0=Not included in list, 1=Include in list", 1,
     0, 1},
    {&ltr_type::scan_group, "Scan Group", 27, 16, "Enter group number, 0 - 7", 1, 0, 7},
    {&ltr_type::blk_dec_hi_id, "High ID", 43, 11, "This is the highest ID of the block decoder.", 3,
     0, 249},
    {&ltr_type::time_out_timer, "Time out timer ON/OFF", 65, 13, "0=Disable, 1=Enable", 1, 0, 1},
    {&ltr_type::ext_option, "External Options ON/OFF", 65, 14,
     "Voice scrambler, 0=Disable, 1=Enable", 1, 0, 1},
    {&ltr_type::rf_pwr, "RF Power, 0=Low, 1=High", 65, 15, "0 = Low power, 1 = High power", 1, 0,
     1},
    {&ltr_type::area, "Area Bit", 65, 16, "Enter 0 for area bit = 0, 1 for area bit = 1", 1, 0, 1},
};

// The labels and the function-key panel are the golden screen ltr_channel.
TEST_F(ltr_channel_form, ScreenShowsTheNumberAndValues) {
    // The values are listed in the member order of ltr_type, not the visiting order. The loop
    // reads each one back through its pointer and so does not depend on either order.
    l = ltr_type{101, 102, 3, 4, 1, 110, 120, 1, 1, 1, 6, 1, 1, 1, 1};
    EXPECT_EQ(run({}, 12), cmd_exit);
    EXPECT_TRUE(shows(12, 4, "12", blue, cyan));
    for (const auto& f : fields) {
        SCOPED_TRACE(f.label);
        EXPECT_TRUE(shows(f.value_col, f.value_row, std::to_string(l.*f.field), blue, cyan));
    }
    // With no keys to move it, the cursor rests on the first field, the LTR ID code.
    EXPECT_EQ(console::where_x(), 53);
    EXPECT_EQ(console::where_y(), 4);
}

TEST_F(ltr_channel_form, NewChannelShowsZeroEverywhere) {
    run({});
    for (const auto& f : fields) EXPECT_TRUE(shows(f.value_col, f.value_row, "0", blue, cyan));
}

TEST_F(ltr_channel_form, EveryFieldPromptsAndKeepsItsLimits) {
    for (int k = 0; k < 15; ++k) {
        const field_case& f = fields[k];
        SCOPED_TRACE(f.label);
        // The prompt, with the script ending inside the entry.
        open_field(k);
        EXPECT_EQ(help_line(), f.prompt);

        // The highest value is taken and shown, one above it refused.
        image = ltr_or_conv{};
        // Starting from the lowest value makes the stored hi a visible change, since lo and hi
        // differ in every row.
        l.*f.field = f.lo;
        run(edit(k, std::to_string(f.hi) + "\r"));
        EXPECT_EQ(l.*f.field, f.hi);
        EXPECT_TRUE(shows(f.value_col, f.value_row, std::to_string(f.hi), blue, cyan));
        // One above the limit can be typed only if it fits the width. For 249 in three digits, 250
        // is tried; for 99 in two digits, 100 would be abandoned for its length, which is the next
        // check, so it is skipped.
        if (f.hi + 1 < (f.width == 1 ? 10 : f.width == 2 ? 100 : 1000)) {
            run(edit(k, std::to_string(f.hi + 1) + "\r"));
            EXPECT_EQ(l.*f.field, f.hi);
        }
        // One digit more than the width abandons the entry.
        run(edit(k, std::string(f.width + 1, '1')));
        // The text has no CR, so the extra digit itself ends the entry. For a three-digit field
        // 1111 is typed, and storing 111 would show here because 249 must remain.
        EXPECT_EQ(l.*f.field, f.hi);
        EXPECT_EQ(console::where_x(), f.value_col);
        EXPECT_EQ(console::where_y(), f.value_row);
    }
    EXPECT_TRUE(clock.tones.empty());  // the form never beeps
}

TEST_F(ltr_channel_form, EdgeValues) {
    // The record is kept between the runs of this test, but each run starts at the first field
    // again, so the indexes always count from the LTR ID code.
    run(edit(0, "250\r"));  // refused
    EXPECT_EQ(l.ltr_id, 0);
    run(edit(3, "0\r"));  // System number takes 1 to 99 only
    EXPECT_EQ(l.sys_num, 0);
    run(edit(3, "1\r"));
    EXPECT_EQ(l.sys_num, 1);
    run(edit(9, "8\r"));
    EXPECT_EQ(l.scan_group, 0);
    run(edit(11, "2\r"));
    EXPECT_EQ(l.time_out_timer, 0);
    // High ID below the low ID is accepted.
    run(edit(5, "200\r"));
    run(edit(10, "100\r"));
    // The two block decode limits are checked separately, not against each other, so 200 to 100 is
    // stored as typed.
    EXPECT_EQ(l.blk_dec_low_id, 200);
    EXPECT_EQ(l.blk_dec_hi_id, 100);
}

TEST_F(ltr_channel_form, VisitingOrderIsTheStateTables) {
    EXPECT_EQ(ltr_state_mach(scan_group_ent, key_down), blk_dec_hi_id_ent);
    EXPECT_EQ(ltr_state_mach(blk_dec_hi_id_ent, key_down), time_out_timer_ent);
    EXPECT_EQ(ltr_state_mach(ltr_id_ent, key_up), area_ent);
    EXPECT_EQ(ltr_state_mach(ltr_id_ent_mod, key_up), area_ent);
    EXPECT_EQ(ltr_state_mach(area_ent_mod, key_down), ltr_id_ent);
    // CR keeps the _mod state, which is what opens the same entry again; a key such as 7 drops
    // back to the plain state.
    EXPECT_EQ(ltr_state_mach(home_chan_ent_mod, key_cr), home_chan_ent_mod);
    EXPECT_EQ(ltr_state_mach(home_chan_ent_mod, '7'), home_chan_ent);
    // A plain state and the unknown value 30 both return -1, so the result alone does not tell a
    // caller that the state was bad.
    EXPECT_EQ(process_ltr_state(ltr_id_ent, &image), -1);
    EXPECT_EQ(process_ltr_state(static_cast<ltr_state_var>(30), &image), -1);

    run(std::vector<int>(10, key_down));  // Scan Group -> High ID
    EXPECT_EQ(console::where_x(), 43);
    EXPECT_EQ(console::where_y(), 11);
    // A new run begins at the LTR ID code, so a single Up wraps to the last field, the Area Bit.
    run({key_up});
    EXPECT_EQ(console::where_x(), 65);
    EXPECT_EQ(console::where_y(), 16);
    // CR after an edit opens the same field; any other key returns to it.
    run({key_cr, '5', key_cr, key_cr, '6', key_cr, 'q'});
    // The first entry stores 5 and the second replaces it with 6. Had the second CR opened another
    // field, 5 would still be here.
    EXPECT_EQ(l.ltr_id, 6);
    EXPECT_EQ(console::where_x(), 53);
    EXPECT_EQ(console::where_y(), 4);
}

}  // namespace
