/*
 * Both exits skip the backend's shutdown when none is installed, and end through std::exit, so
 * static destructors still run.
 */
#include "platform/fatal.h"

#include <cstdio>
#include <cstdlib>

#include "platform/console.h"
#include "platform/serial_port.h"

void fatal_exit(const char* message) {
    if (auto* b = console::backend()) b->shutdown();
    std::fputs(message, stdout);
    std::fflush(stdout);
    std::exit(1);
}

void hang_up_exit() {
    serial_release_on_signal();
    if (auto* b = console::backend()) b->shutdown();
    std::exit(129);
}
