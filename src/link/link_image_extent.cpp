/*
 * Works out which bytes an image describes as its own, then counts how many of them arrived. The
 * channel count bounds the walk over channel records, the largest system those name sets the
 * table's length, and each range is flagged in one shared map. A describing byte that did not
 * arrive adds nothing and clears exact.
 */
#include "link/link_image_extent.h"

#include <algorithm>

#include "encoding/eeprom_layout.h"
#include "encoding/personality.h"

namespace {

using namespace eeprom_layout;

struct extent_marks {
    bool held[e2_size] = {};
    int end = 0;

    // Bytes [begin, end) as far as the image reaches.
    void mark(long begin, long stop) {
        begin = std::max(begin, 0L);
        stop = std::min(stop, static_cast<long>(e2_size));
        for (long a = begin; a < stop; ++a) held[a] = true;
        // A range starting past the image has its stop cut below its begin, and must not move end.
        if (stop > begin) end = std::max(end, static_cast<int>(stop));
    }
};

// The largest system number the image's trunked channels name; exact is
// cleared when a channel's mark or system did not arrive.
int largest_system(const unsigned char* image, int num_ch, const bool* arrived, bool& exact) {
    int largest = 0;
    for (int ch = 1; ch <= num_ch; ++ch) {
        const int at = record_address(ch);
        // A count byte can name more channels than fit, so this keeps reads inside the image.
        if (at + sys_num_offset >= e2_size) break;
        if (arrived && !arrived[at]) {
            exact = false;
            continue;
        }
        if (!is_trunked_record(image + at)) continue;
        if (arrived && !arrived[at + sys_num_offset]) {
            exact = false;
            continue;
        }
        // The table runs up to the largest number: channels naming systems 1 and 3 hold three
        // systems, 432 bytes.
        largest = std::max<int>(largest, image[at + sys_num_offset]);
    }
    return largest;
}

}  // namespace

image_extent image_extent_of(const unsigned char* image, const bool* arrived) {
    auto known = [arrived](int a) { return !arrived || arrived[a]; };
    extent_marks m;
    bool exact = known(channel_count_address);
    m.mark(0, header_size);
    if (known(channel_count_address)) {
        const int num_ch = image[channel_count_address];
        m.mark(record_address(1), record_address(num_ch + 1));
        const int systems = largest_system(image, num_ch, arrived, exact);
        if (systems > 0 && known(table_start_address) && known(table_start_address + 1)) {
            const long start = table_start_of(image);
            m.mark(start, start + static_cast<long>(system_size) * systems);
        } else if (systems > 0) {
            exact = false;
        }
    }
    image_extent e{0, 0, m.end, exact};
    // Counting flags rather than adding lengths counts overlapping ranges once.
    for (int a = 0; a < e2_size; ++a) {
        if (!m.held[a]) continue;
        ++e.held;
        if (known(a)) ++e.arrived;
    }
    return e;
}
