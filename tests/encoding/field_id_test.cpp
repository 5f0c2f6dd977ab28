// The one name of each field, and the ids that key the layout, the forms
// and the plan columns: an id means one member wherever it stands.
#include "encoding/field_id.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "encoding/eeprom_layout.h"
#include "plans/plan_fields.h"

namespace {

using namespace eeprom_layout;

// Walks the ids as integers from the first setting to the last trunked field, so the enumerators
// between these two must have no gaps in their values.
TEST(field_id, EveryFieldHasItsNameAndTheLayoutsRowsTheirOwnIds) {
    // Names are unique only within their group; a conventional and a trunked field may share one.
    std::set<std::string> conv_names, trunk_names, setting_names;
    for (int i = static_cast<int>(field_id::radio_time_out_time);
         i <= static_cast<int>(field_id::trunk_area); ++i) {
        const auto id = static_cast<field_id>(i);
        const std::string name = field_name(id);
        EXPECT_FALSE(name.empty()) << i;
        // The group follows from the order of the enum: settings, then conventional fields from
        // conv_rx_freq, then trunked ones from trunk_ltr_id. An id added in the wrong block is
        // checked against the wrong names.
        auto& names = id < field_id::conv_rx_freq   ? setting_names
                      : id < field_id::trunk_ltr_id ? conv_names
                                                    : trunk_names;
        EXPECT_TRUE(names.insert(name).second) << name << " twice";
    }
    EXPECT_STREQ(field_name(field_id::none), "");

    // One set serves all four tables, so an id may not stand in two rows even when they are in
    // different tables.
    std::set<field_id> ids;
    for (const auto& f : conv_bits) EXPECT_TRUE(ids.insert(f.id).second) << field_name(f.id);
    for (const auto& w : conv_words) EXPECT_TRUE(ids.insert(w.id).second) << field_name(w.id);
    for (const auto& f : ltr_bits) EXPECT_TRUE(ids.insert(f.id).second) << field_name(f.id);
    for (const auto& h : header_layout)
        if (h.source == header_source::setting) {
            EXPECT_TRUE(ids.insert(h.field).second) << field_name(h.field);
        }
    EXPECT_EQ(ids.count(field_id::none), 0u);
}

TEST(field_id, ARecordsBytesHoldTheFieldsTheLayoutPutsThere) {
    struct row {
        bool trunked;
        int offset;
        // Compared as a vector, so the order counts as well; an empty list means that no field
        // lies in that byte.
        std::vector<field_id> fields;
    };
    const row rows[] = {
        {false,
         0,
         {field_id::conv_scan_list_enb, field_id::conv_busy_lockout, field_id::conv_sel_call_enc,
          field_id::conv_sel_call_dec}},
        {false, 3, {field_id::conv_ch_enc}},
        {false, 10, {field_id::conv_tx_freq}},
        {false, 14, {}},
        {true, 2, {field_id::trunk_home_chan, field_id::trunk_area}},
        {true,
         7,
         {field_id::trunk_call_led, field_id::trunk_rf_pwr, field_id::trunk_time_out_timer,
          field_id::trunk_id_transp_enb, field_id::trunk_scan_group}},
        {true, 8, {}},
    };
    for (const row& r : rows)
        EXPECT_EQ(record_fields_at(r.trunked, r.offset), r.fields) << r.trunked << " " << r.offset;
}

// The plan's columns name the members the layout keeps their fields in.
TEST(field_id, ThePlanColumnsMeanTheLayoutsMembers) {
    for (const channel_column& c : channel_columns) {
        SCOPED_TRACE(c.name);
        // A column may lack a member for one kind of channel; the null pointer is skipped here and
        // line by line matched with its id below.
        if (c.conv_int != nullptr) {
            EXPECT_TRUE(layout_member_is(c.conv_field, c.conv_int));
        }
        if (c.conv_value != nullptr) {
            EXPECT_TRUE(layout_member_is(c.conv_field, c.conv_value));
        }
        if (c.ltr_int != nullptr) {
            EXPECT_TRUE(layout_member_is(c.ltr_field, c.ltr_int));
        }
        // Holds in both directions: an id without a member fails, and so does a member without an
        // id.
        EXPECT_EQ(c.conv_field != field_id::none, c.conv_int != nullptr || c.conv_value != nullptr);
        EXPECT_EQ(c.ltr_field != field_id::none, c.ltr_int != nullptr);
    }
    // A wrong id is told.
    EXPECT_FALSE(layout_member_is(field_id::conv_busy_lockout, &conv_type::scan_list_enb));
    EXPECT_FALSE(layout_member_is(field_id::radio_time_out_time, &personality::ltr_handshake));
}

}  // namespace
