// Feeds arbitrary images to the reader. Whatever the bytes, the reader and
// a build from what it decoded stay inside the image and the tables (the
// sanitizers watch that), and an image the writer built decodes back to
// the same image.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "encoding/eeprom_image.h"
#include "encoding/personality.h"
#include "platform/console.h"
#include "platform/scripted_backend.h"
#include "platform/timing.h"

namespace {

scripted_backend backend;
virtual_timing clock_service;
std::string scratch_dir;

void remove_scratch() {
    std::error_code ec;
    std::filesystem::remove_all(scratch_dir, ec);
}

// A refused image and an oversized build each wait for one key.
void reset_console() {
    backend = scripted_backend{};
    backend.push_keys({'x', 'x', 'x', 'x'});
    clock_service.tones.clear();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The writer leaves its dump in the current directory.
    std::string templ = (std::filesystem::temp_directory_path() / "qor_fuzz_XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr || chdir(templ.c_str()) != 0) std::abort();
    scratch_dir = templ;
    std::atexit(remove_scratch);
    console::set_backend(&backend);
    timing::set_service(&clock_service);
    console::text_mode();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    unsigned char input[e2_size];
    std::memset(input, 0xFF, sizeof input);
    std::memcpy(input, data, size < sizeof input ? size : sizeof input);

    reset_console();
    personality_clear();
    std::memcpy(e2_map, input, e2_size);
    if (image_read(e2_map) != 0) return 0;
    if (image_gen(e2_map) != 0) return 0;  // too many systems for the memory: refused

    unsigned char built[e2_size];
    std::memcpy(built, e2_map, e2_size);
    personality_clear();
    if (image_read(e2_map) != 0) std::abort();  // the writer's own image refused
    if (image_gen(e2_map) != 0) std::abort();
    if (std::memcmp(built, e2_map, e2_size) != 0) std::abort();  // not stable
    return 0;
}
