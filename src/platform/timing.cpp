#include "platform/timing.h"

#include <sys/prctl.h>
#include <time.h>

#include <cerrno>

#include "platform/console.h"

namespace {

// One wait to a moment on the monotonic clock: a signal that cuts it short
// is followed by a wait to the same moment, so nothing is lost or added.
void sleep_until(const timespec& until) {
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

timespec monotonic_now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts;
}

}  // namespace

void timing_service::delay_until_us(std::uint64_t until_us) {
    const std::uint64_t now = now_us();
    if (until_us <= now) return;
    delay_ms(static_cast<int>((until_us - now + 999) / 1000));
}

void real_timing::delay_ms(int ms) {
    // Measured from the call: the screen's drawing is part of the delay.
    timespec until = monotonic_now();
    // Whatever is on the screen stays visible for the length of the delay.
    console::present();
    if (ms <= 0) return;
    until.tv_sec += ms / 1000;
    until.tv_nsec += (ms % 1000) * 1000000L;
    if (until.tv_nsec >= 1000000000L) {
        until.tv_nsec -= 1000000000L;
        ++until.tv_sec;
    }
    sleep_until(until);
}

void real_timing::delay_until_us(std::uint64_t until_us) {
    console::present();
    const timespec until{static_cast<time_t>(until_us / 1000000u),
                         static_cast<long>(until_us % 1000000u) * 1000L};
    sleep_until(until);
}

std::uint64_t real_timing::now_ms() {
    return now_us() / 1000u;
}

std::uint64_t real_timing::now_us() {
    const timespec ts = monotonic_now();
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000000u +
           static_cast<std::uint64_t>(ts.tv_nsec) / 1000u;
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
std::uint64_t now_us() {
    return current->now_us();
}
void delay_until_us(std::uint64_t until_us) {
    current->delay_until_us(until_us);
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
void wake_on_time() {
    // The kernel's least slack; a kernel that refuses keeps its own.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}
}  // namespace timing
