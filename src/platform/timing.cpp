#include "platform/timing.h"

#include <time.h>

#include <cerrno>

#include "platform/console.h"

void real_timing::delay_ms(int ms) {
    // Whatever is on the screen stays visible for the length of the delay.
    console::present();
    if (ms <= 0) return;
    timespec ts{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

std::uint64_t real_timing::now_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000u + ts.tv_nsec / 1000000;
}

void real_timing::sound(int) {
    if (auto* b = console::backend()) b->bell();
}

void real_timing::hold_tone_ms(int ms) {
    auto* b = console::backend();
    if (!b || b->input_fd() < 0) {
        delay_ms(ms);
        return;
    }
    console::key_within_ms(ms > 0 ? ms : 0);  // mirrors the screen first
}

void virtual_timing::sound(int hz) {
    if (sounding_hz_ != 0) nosound();
    sounding_hz_ = hz;
    started_ = now_;
}

void virtual_timing::hold_tone_ms(int ms) {
    if (console::key_within_ms(0)) ++tones_cut_short;
    delay_ms(ms);
}

void virtual_timing::nosound() {
    if (sounding_hz_ == 0) return;
    tones.push_back({sounding_hz_, static_cast<int>(now_ - started_)});
    sounding_hz_ = 0;
}

namespace {
real_timing default_timing;
timing_service* current = &default_timing;
}  // namespace

namespace timing {
void set_service(timing_service* t) {
    current = t ? t : &default_timing;
}
timing_service* service() {
    return current;
}
void delay_ms(int ms) {
    current->delay_ms(ms);
}
std::uint64_t now_ms() {
    return current->now_ms();
}
void sound(int hz) {
    current->sound(hz);
}
void nosound() {
    current->nosound();
}
void hold_tone_ms(int ms) {
    current->hold_tone_ms(ms);
}
}  // namespace timing
