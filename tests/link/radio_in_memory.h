// The simulated radio's core behind a line in memory, for the link core's
// own tests: a link_transport on whatever timing service is set, which in
// the tests is the virtual one, so a read's closing silence of 1.1 s costs
// nothing and every run goes the same way.
//
// What the core sends reaches the radio at once; each character is on its
// way until the core's next tx_wait, so the core's waits for the
// transmitter are gone through. The radio's answer is there to take at
// once, or with answer_char_us a character time apart on the clock, as the
// radio sends it at line speed. Faults, scripted answers and a device that
// goes away are those of radio_line_options.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "link/link_transport.h"
#include "link/radio_line_options.h"
#include "platform/timing.h"

class radio_in_memory final : public link_transport {
  public:
    radio_in_memory() : radio_in_memory(radio_line_options{}) {}
    explicit radio_in_memory(const radio_line_options& o, long answer_char_us = 0)
        : o_(o), answer_char_us_(answer_char_us) {
        radio_.fault = o.fault;
    }

    long send(const char* buf, long len) override {
        long queued = 0;
        while (queued < len && !lost_) {
            const auto c = static_cast<unsigned char>(buf[queued++]);
            received_.push_back(static_cast<char>(c));
            answer(radio_line_reply(radio_, o_, c));
            if (o_.vanish_after_received >= 0 &&
                static_cast<long>(received_.size()) >= o_.vanish_after_received)
                lost_ = true;
        }
        on_its_way_ = queued > 0;
        return queued;
    }
    int tx_empty() override {
        if (lost_) return loss();
        return on_its_way_ ? 0 : 1;
    }
    void tx_wait() override { on_its_way_ = false; }
    int take_char() override {
        if (!rx_.empty() && rx_.front().at_us <= now_us()) {
            const unsigned char c = rx_.front().c;
            rx_.pop_front();
            if (rx_.empty() && vanishing_) lost_ = true;
            return c;
        }
        return lost_ ? loss() : serial_nothing_waiting;
    }
    long rx_waiting() override {
        long n = 0;
        for (const arriving& a : rx_) n += a.at_us <= now_us();
        return n;
    }
    // As the serial layer waits: abort asked before every look, the time
    // limit measured from the start; the clock runs on to the next
    // character or the limit, whichever is first.
    int wait_for_char(unsigned long max_ticks, const std::function<bool()>& abort) override {
        const std::uint64_t start = now_us();
        const auto limit = static_cast<std::uint64_t>(max_ticks * serial_tick_ms * 1000.0);
        for (;;) {
            const std::uint64_t elapsed = now_us() - start;
            if (abort && abort()) return serial_aborted;
            const int c = take_char();
            if (c != serial_nothing_waiting) return c;
            if (elapsed >= limit) return serial_timed_out;
            std::uint64_t until = start + limit;
            if (!rx_.empty() && rx_.front().at_us < until) until = rx_.front().at_us;
            timing::delay_ms(static_cast<int>(std::ceil((until - now_us()) / 1000.0)));
            ++sleeps;
        }
    }

    // The device goes away now, as a pulled USB adapter does.
    void vanish_now() { lost_ = true; }

    // Everything the radio received.
    const std::string& received() const { return received_; }
    int programmings() const { return radio_.programmings; }
    std::vector<unsigned char> memory() const {
        return {radio_.memory, radio_.memory + sim::memory_size};
    }
    void load(const unsigned char* image) {
        std::copy(image, image + sim::memory_size, radio_.memory);
    }

    int sleeps = 0;  // times a wait for a character had to let the clock run

  private:
    struct arriving {
        unsigned char c;
        std::uint64_t at_us;
    };

    static std::uint64_t now_us() { return timing::now_ms() * 1000u; }
    int loss() const { return o_.unplugged ? serial_unplugged : serial_line_lost; }

    // The radio's answer, cut short where the device is to go away.
    void answer(const std::string& text) {
        std::uint64_t at = now_us();
        if (!rx_.empty()) at = std::max(at, rx_.back().at_us);
        for (char c : text) {
            if (o_.vanish_after_sent >= 0 && answered_ >= o_.vanish_after_sent) {
                vanishing_ = true;
                if (rx_.empty()) lost_ = true;
                return;
            }
            at += static_cast<std::uint64_t>(answer_char_us_);
            rx_.push_back({static_cast<unsigned char>(c), at});
            ++answered_;
        }
    }

    radio_line_options o_;
    long answer_char_us_;
    sim::radio radio_;
    std::string received_;
    std::deque<arriving> rx_;
    long answered_ = 0;
    bool on_its_way_ = false;
    bool vanishing_ = false;
    bool lost_ = false;
};
