// A cable with its transmit and receive joined, in memory, for the
// loopback test's own tests: a link_transport on whatever timing service
// is set (the virtual one in the tests), so a late echo's wait costs
// nothing. Every character sent comes back echo_us later on the clock,
// unless a fault of the cable changes it, drops it or sends it twice, or
// noise adds a character.
#pragma once

#include <cmath>
#include <cstdint>
#include <deque>
#include <string>

#include "link/link_transport.h"
#include "platform/timing.h"

struct loopback_cable {
    long echo_us = 10 * 1000000L / 1200;  // one character's time at 1200 baud
    int damaged = -1;                     // this value comes back with bit 4 flipped
    int dropped = -1;                     // this value never comes back
    int doubled = -1;                     // this value comes back twice
    long vanish_after = -1;               // the device goes away after this many characters
    long stray_after = -1;                // a stray 0x00 comes after this many characters' echoes
};

class loopback_in_memory final : public link_transport {
  public:
    explicit loopback_in_memory(const loopback_cable& c = {}) : c_(c) {}

    long send(const char* buf, long len) override {
        long queued = 0;
        for (; queued < len && !lost_; ++queued) {
            const auto c = static_cast<unsigned char>(buf[queued]);
            sent_.push_back(static_cast<char>(c));
            const std::uint64_t at = now_us() + static_cast<std::uint64_t>(c_.echo_us);
            if (c != c_.dropped)
                rx_.push_back({static_cast<unsigned char>(c == c_.damaged ? c ^ 0x10 : c), at});
            if (c == c_.doubled) rx_.push_back({c, at});
            if (static_cast<long>(sent_.size()) == c_.stray_after) rx_.push_back({0x00, at + 1000});
            if (c_.vanish_after >= 0 && static_cast<long>(sent_.size()) >= c_.vanish_after)
                lost_ = true;
        }
        return queued;
    }
    int tx_empty() override { return lost_ ? serial_line_lost : 1; }
    void tx_wait() override {}
    int take_char() override {
        if (lost_) return serial_line_lost;
        if (rx_.empty() || rx_.front().at_us > now_us()) return serial_nothing_waiting;
        const unsigned char c = rx_.front().c;
        rx_.pop_front();
        return c;
    }
    long rx_waiting() override {
        long n = 0;
        for (const arriving& a : rx_) n += a.at_us <= now_us();
        return n;
    }
    // As the serial layer waits: abort asked before every look, the limit
    // from the start; the clock runs on to the next echo or the limit.
    int wait_for_char(unsigned long max_ticks, const std::function<bool()>& abort) override {
        const std::uint64_t start = now_us();
        const auto limit = static_cast<std::uint64_t>(max_ticks * serial_tick_ms * 1000.0);
        for (;;) {
            if (abort && abort()) return serial_aborted;
            const int c = take_char();
            if (c != serial_nothing_waiting) return c;
            if (now_us() - start >= limit) return serial_timed_out;
            std::uint64_t until = start + limit;
            if (!rx_.empty() && rx_.front().at_us < until) until = rx_.front().at_us;
            timing::delay_ms(static_cast<int>(std::ceil((until - now_us()) / 1000.0)));
        }
    }

    // Everything sent, in order.
    const std::string& sent() const { return sent_; }

  private:
    struct arriving {
        unsigned char c;
        std::uint64_t at_us;
    };

    static std::uint64_t now_us() { return timing::now_ms() * 1000u; }

    loopback_cable c_;
    std::string sent_;
    std::deque<arriving> rx_;
    bool lost_ = false;
};
