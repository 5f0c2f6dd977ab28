// Delays, the clock and the speaker. The program waits only in fixed delays
// and beeps through one tone at a time. A real implementation sleeps and
// rings the terminal bell; the virtual one used by tests advances its clock
// at once and records every tone, so a 500 ms beep costs nothing.
//
// A tone is held for its length by hold_tone_ms, not by a delay: the
// terminal's bell has no length, so once the next key is waiting the
// program does not make it wait out the tone.
#pragma once

#include <cstdint>
#include <vector>

class timing_service {
  public:
    virtual ~timing_service() = default;
    virtual void delay_ms(int ms) = 0;
    virtual std::uint64_t now_ms() = 0;
    // The clock in microseconds, and a wait until a moment on it: a pause
    // measured from an event already past (a character seen to have left)
    // waits to its end, so the time spent since the event is part of the
    // pause rather than added to it, and a wait cut short by a signal ends
    // at the same moment. A clock that counts whole milliseconds waits
    // until the first whole millisecond at or after the moment.
    virtual std::uint64_t now_us() { return now_ms() * 1000u; }
    virtual void delay_until_us(std::uint64_t until_us);
    virtual void sound(int hz) = 0;
    virtual void nosound() = 0;
    // Holds the sounding tone for ms, or less once a key is waiting.
    virtual void hold_tone_ms(int ms) { delay_ms(ms); }
};

// Sleeps for real; the tone is the terminal bell, held for its duration by
// whoever calls the delay.
class real_timing : public timing_service {
  public:
    void delay_ms(int ms) override;
    std::uint64_t now_ms() override;
    std::uint64_t now_us() override;
    void delay_until_us(std::uint64_t until_us) override;
    void sound(int hz) override;
    void nosound() override {}
    // Sleeps until ms have passed or a key is waiting, whichever is first.
    void hold_tone_ms(int ms) override;
};

struct recorded_tone {
    int hz;
    int ms;
    bool operator==(const recorded_tone&) const = default;
};

class virtual_timing : public timing_service {
  public:
    void delay_ms(int ms) override { now_ += ms > 0 ? ms : 0; }
    std::uint64_t now_ms() override { return now_; }
    void sound(int hz) override;
    void nosound() override;
    // The clock runs through the whole tone, so tones and times stay those
    // asked for; a tone the real clock would have cut short because a key
    // was already waiting is counted.
    void hold_tone_ms(int ms) override;
    void advance(std::uint64_t ms) { now_ += ms; }

    std::vector<recorded_tone> tones;
    int tones_cut_short = 0;

  private:
    std::uint64_t now_ = 0;
    int sounding_hz_ = 0;
    std::uint64_t started_ = 0;
};

namespace timing {
void set_service(timing_service* t);
timing_service* service();

void delay_ms(int ms);
std::uint64_t now_ms();
std::uint64_t now_us();
void delay_until_us(std::uint64_t until_us);
void sound(int hz);
void nosound();
void hold_tone_ms(int ms);
// The calling thread's timed waits end as close to their moment as the
// kernel can make them, rather than up to the 50 us later it allows a
// thread by default to gather wake-ups: for a thread that paces a line,
// where that lateness would come after every character.
void wake_on_time();
}  // namespace timing
