#include "platform/fatal.h"

#include <cstdio>
#include <cstdlib>

#include "platform/console.h"

void fatal_exit(const char* message) {
    if (auto* b = console::backend()) b->shutdown();
    std::fputs(message, stdout);
    std::fflush(stdout);
    std::exit(1);
}
