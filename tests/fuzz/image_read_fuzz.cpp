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

    personality_clear();
    std::memcpy(e2_map, input, e2_size);
    if (image_refusal(e2_map) != nullptr) return 0;
    image_decode(e2_map);
    if (image_build(e2_map) != 0) return 0;  // too many systems for the memory: refused

    unsigned char built[e2_size];
    std::memcpy(built, e2_map, e2_size);
    personality_clear();
    if (image_refusal(e2_map) != nullptr) std::abort();  // the writer's own image refused
    image_decode(e2_map);
    if (image_build(e2_map) != 0) std::abort();
    if (std::memcmp(built, e2_map, e2_size) != 0) std::abort();  // not stable
    return 0;
}
