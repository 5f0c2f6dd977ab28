// The simulated radio's core on a pseudo-terminal, run in a thread, so the
// program's own serial layer talks to it over a real terminal device.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../../tools/radio_sim/sim_radio.h"
#include "link/radio_line_options.h"

class radio_on_pty {
  public:
    using options = radio_line_options;

    radio_on_pty() : radio_on_pty(options{}) {}
    explicit radio_on_pty(const options& o) : o_(o) {
        if (!sim::open_pty(master_, slave_, path_)) std::abort();
        radio_.fault = o.fault;
        thread_ = std::thread([this] { run(); });
    }
    ~radio_on_pty() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (master_ >= 0) close(master_);
        close(slave_);
    }

    // The device goes away now, as a pulled USB adapter does.
    void vanish_now() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (master_ >= 0) vanish();
    }

    const std::string& path() const { return path_; }
    // The radio's side of the terminal, for tests of the line settings.
    int slave_fd() const { return slave_; }

    // Waits a few seconds at most for the radio to count n programmings.
    bool wait_programmings(int n) {
        for (int i = 0; i < 5000; ++i) {
            {
                std::lock_guard<std::mutex> l(m_);
                if (radio_.programmings >= n) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // Waits a few seconds at most until n characters were received.
    bool wait_received(std::size_t n) {
        for (int i = 0; i < 5000; ++i) {
            {
                std::lock_guard<std::mutex> l(m_);
                if (received_.size() >= n) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // Waits until the received characters have stopped coming for 50 ms.
    std::string received_when_quiet() {
        std::size_t last = static_cast<std::size_t>(-1);
        for (int i = 0; i < 100; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::lock_guard<std::mutex> l(m_);
            if (received_.size() == last) return received_;
            last = received_.size();
        }
        std::lock_guard<std::mutex> l(m_);
        return received_;
    }
    std::vector<unsigned char> memory() {
        std::lock_guard<std::mutex> l(m_);
        return {radio_.memory, radio_.memory + sim::memory_size};
    }
    void load(const unsigned char* image) {
        std::lock_guard<std::mutex> l(m_);
        std::copy(image, image + sim::memory_size, radio_.memory);
    }

  private:
    void vanish() {
        close(master_);
        master_ = -1;
    }
    void run() {
        std::string out;
        std::size_t sent = 0;
        while (!stop_ && master_ >= 0) {
            pollfd p{master_, static_cast<short>(POLLIN | (sent < out.size() ? POLLOUT : 0)), 0};
            if (poll(&p, 1, 5) <= 0) continue;
            unsigned char buf[512];
            ssize_t n;
            while ((n = read(master_, buf, sizeof buf)) > 0) {
                std::lock_guard<std::mutex> l(m_);
                for (ssize_t i = 0; i < n; ++i) {
                    received_.push_back(static_cast<char>(buf[i]));
                    out += radio_line_reply(radio_, o_, buf[i]);
                }
            }
            if (o_.vanish_after_received >= 0 &&
                static_cast<long>(received_.size()) >= o_.vanish_after_received)
                return vanish();
            while (sent < out.size()) {
                std::size_t len = out.size() - sent;
                if (o_.vanish_after_sent >= 0)
                    len = std::min<std::size_t>(len, o_.vanish_after_sent - sent);
                if (len == 0) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    return vanish();
                }
                ssize_t w = write(master_, out.data() + sent, len);
                if (w <= 0) break;
                sent += static_cast<std::size_t>(w);
            }
        }
    }

    options o_;
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
    std::mutex m_;
    sim::radio radio_;
    std::string received_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
