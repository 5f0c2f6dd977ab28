// A fleet's units: one template image, and for each radio its own LTR IDs.
// The units file is CSV with a header row: `unit,ltr_id`, and optionally
// `chN_ltr_id` columns that give channel N an ID of its own and a `serial`
// column, the radio's serial number as typed or scanned (kept in the shop
// register, never written to the radio). It is read as
// a plan's CSV is (rows of nothing but empty fields left out, a file that
// is no CSV text told in the same words). Every value is checked as the
// LTR channel form checks an ID (up to three digits, 0 to 249), every row
// before any radio is touched.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "encoding/personality.h"

struct radio_unit {
    std::string name;  // the unit column, as written
    std::string serial;  // the serial column, as written; empty when none
    int line = 0;      // where its row starts in the file
    int ltr_id = 0;    // for every trunked channel without an override
    // The override of channel 1..50, or -1 for the unit's ltr_id.
    std::array<int, num_channels + 1> channel_ltr_id{};
};

// One complaint about the file: where ("units.csv:7:2") and what.
struct units_message {
    std::string where;
    std::string text;
};

struct units_table {
    std::vector<radio_unit> units;
    std::vector<int> override_channels;  // the chN_ltr_id columns' channels, in column order
    int header_line = 1;
    std::vector<units_message> errors;  // empty when every row is good
};

// Reads the units from the text of a CSV file named name (used in the
// messages). Every error of every row is collected.
units_table parse_units(const std::string& name, const std::string& text);

// The units --only picks, as indexes into table.units in the order they
// are named. Each value is a unit's whole name (a name may hold commas) or
// names separated by commas. A name that is no unit of the file, an empty
// one, or one named twice is an error in errors (where "--only"); name is
// the units file's, for the messages.
std::vector<std::size_t> select_units(const units_table& table, const std::string& name,
                                      const std::vector<std::string>& only,
                                      std::vector<units_message>& errors);

// The trunked channels of an image: those among the channels its header
// counts whose records are trunked ones, in channel order.
std::vector<int> image_trunked_channels(const unsigned char* image);

// Adds to table.errors what does not fit the template image: no trunked
// channel at all, or an override for a channel that is not trunked.
void check_units_against(units_table& table, const std::string& name, const unsigned char* image,
                         const std::string& image_name);

// The LTR IDs an image gives its trunked channels, each with its channels,
// in the order of their first channel: "101 (channels 2, 5), 33 (channel
// 3)"; empty without a trunked channel.
std::string image_ltr_ids(const unsigned char* image);

// The unit's image: the template with the LTR ID of every trunked channel
// set from the unit's row; every other byte is the template's. Both hold
// 2048 bytes.
void unit_image(const unsigned char* template_image, const radio_unit& unit, unsigned char* out);
