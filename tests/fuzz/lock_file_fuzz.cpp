// Feeds arbitrary bytes to the routine that says whose a lock file is.
// Whatever the bytes, the answer is a process number or "nobody named",
// and a number read is the one its own ten-character form gives back.
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "platform/serial_lock.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const int owner = serial_lock_owner(reinterpret_cast<const char*>(data), size);
    if (owner == -1) return 0;
    if (owner <= 0) std::abort();
    char text[16];
    const int len = std::snprintf(text, sizeof text, "%10d\n", owner);
    if (serial_lock_owner(text, static_cast<std::size_t>(len)) != owner) std::abort();
    return 0;
}
