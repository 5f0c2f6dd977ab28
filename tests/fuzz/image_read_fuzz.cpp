// Feeds arbitrary images to the reader. Whatever the bytes, the reader and
// a build from what it decoded stay inside the image and the tables (the
// sanitizers watch that), and an image the writer built decodes back to
// the same image. The screenless build and decode are used, so a run costs
// what the reader costs: no dump file, no message, no key.
#include <cstdlib>
#include <cstring>

#include "encoding/eeprom_image.h"
#include "encoding/personality.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    unsigned char input[e2_size];
    std::memset(input, 0xFF, sizeof input);
    std::memcpy(input, data, size < sizeof input ? size : sizeof input);

    personality p;
    if (!image_problems(input).empty()) return 0;
    image_decode(input, p);
    unsigned char built[e2_size];
    // Too many systems for the memory: refused.
    if (image_build(p, built) != image_build_result::built) return 0;

    personality again;
    if (!image_problems(built).empty()) std::abort();  // the writer's own image refused
    image_decode(built, again);
    unsigned char rebuilt[e2_size];
    if (image_build(again, rebuilt) != image_build_result::built) std::abort();
    if (std::memcmp(built, rebuilt, e2_size) != 0) std::abort();  // not stable
    return 0;
}
