// Feeds arbitrary bytes to the read's record collector as if the radio had
// sent them after the read command, then ends the read as the silence
// after them would (or as the first broken record does). Whatever the
// bytes, the outcome counts no more bytes than the image says it holds, a
// complete read agrees with what a write of that image would send, and a
// complete image goes through the reader and the writer as the program
// takes it.
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "encoding/eeprom_image.h"
#include "encoding/personality.h"
#include "link/link_core.h"
#include "link/link_image_extent.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    unsigned char image[e2_size];
    link_record_collector collector(image);
    link_result end = link_result::done;
    for (std::size_t i = 0; i < size && end == link_result::done; ++i)
        if (collector.take(data[i]) == link_record_collector::taken::bad_record)
            end = link_result::read_error;
    if (end == link_result::done && collector.records() == 0) end = link_result::no_answer;

    link_outcome out;
    out.step = link_step::records;
    out = collector.finish(out, end);
    if (out.records != static_cast<int>(size / link_wire::record_length) &&
        out.result != link_result::read_error)
        std::abort();
    if (out.bytes < 0 || out.bytes > out.expected || out.expected > e2_size) std::abort();
    if (out.result != link_result::done) return 0;

    // Everything the image says it holds came: what a write of it sends
    // is what the marks said.
    const image_extent whole = image_extent_of(image, nullptr);
    if (whole.held != out.expected || whole.end != link_image_length(image) ||
        whole.end > e2_size)
        std::abort();
    // The full-screen read hands a complete image to the reader; the
    // command line saves it as a data file that `qor check` judges.
    if (!image_problems(image).empty()) return 0;
    personality p;
    image_decode(image, p);
    unsigned char built[e2_size];
    image_build(p, built);
    return 0;
}
