#include "link/link_image_extent.h"

#include <gtest/gtest.h>

#include "cli/radio_fixture.h"
#include "encoding/eeprom_layout.h"

namespace {

using namespace eeprom_layout;

struct extent_case {
    const char* what;
    int first, stop;  // the bytes [first, stop) arrived
    int missing;      // and of them not this one (-1: none)
    int held, arrived;
    bool exact;
};

// What a partial read knows of the image: the header, five channels and
// system 1 (272 bytes) when every byte that tells it came; less, and said
// to be a lower bound, when one of them did not.
TEST(LinkImageExtent, ThePartOfAnImageThatArrivedSaysWhetherItsLengthIsKnown) {
    const fleet_template fleet;
    const int ch2 = record_address(2);  // trunked, on system 1
    const extent_case cases[] = {
        {"nothing", 0, 0, -1, 48, 0, false},
        {"the header up to the channel count", 0, channel_count_address, -1, 48, 4, false},
        {"the header", 0, header_size, -1, 128, 48, false},
        {"the channel records", 0, record_address(6), -1, 272, 128, true},
        {"everything", 0, e2_size, -1, 272, 272, true},
        // Channels 3 and 5 still name system 1; channel 2 might name a later one.
        {"all but channel 2's system", 0, e2_size, ch2 + sys_num_offset, 272, 271, false},
        {"all but channel 2's mark", 0, e2_size, ch2, 272, 271, false},
        {"all but the table start", 0, e2_size, table_start_address, 128, 127, false},
        {"all but the channel count", 0, e2_size, channel_count_address, 48, 47, false},
        {"the records without the header", header_size, e2_size, -1, 48, 0, false},
    };
    for (const extent_case& c : cases) {
        bool arrived[e2_size] = {};
        for (int a = c.first; a < c.stop; ++a) arrived[a] = a != c.missing;
        const image_extent e = image_extent_of(fleet.image, arrived);
        EXPECT_EQ(e.held, c.held) << c.what;
        EXPECT_EQ(e.arrived, c.arrived) << c.what;
        EXPECT_EQ(e.exact, c.exact) << c.what;
    }
    const image_extent whole = image_extent_of(fleet.image, nullptr);
    EXPECT_EQ(whole.held, 272);
    EXPECT_EQ(whole.end, 272);
    EXPECT_TRUE(whole.exact);
}

}  // namespace
