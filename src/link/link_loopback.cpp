#include "link/link_loopback.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "link/link_core.h"
#include "platform/timing.h"

namespace {

using namespace link_loopback_wire;

// The byte records the test sends, as a write of an image holding these
// bytes frames them: every hex digit in both places of a value.
constexpr unsigned char record_bytes[] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
constexpr int record_count = static_cast<int>(sizeof record_bytes);
constexpr int byte_values = 256;
// The read's wake CR, then its command.
constexpr int read_opening = 1 + link_wire::record_length;

// Sends one character at a time and waits for each to come back, keeping
// the round trips; the first fault is written into the report.
class loopback_run {
  public:
    loopback_run(link_transport& line, const loopback_options& o, loopback_report& r)
        : line_(line), o_(o), r_(r) {}

    bool sound() const { return r_.verdict == loopback_verdict::sound; }
    bool cancel_asked() const { return o_.cancel && o_.cancel(); }
    int sent() const { return sent_; }

    void enter(loopback_part p) {
        part_ = p;
        position_ = -1;
    }

    // Sends c alone and waits for it: true when it came back unchanged and
    // in time. Once a fault was found nothing more is sent.
    bool echo(unsigned char c) {
        if (!sound()) return false;
        ++position_;
        const std::uint64_t start = timing::now_ms();
        if (line_.send(reinterpret_cast<const char*>(&c), 1) != 1)
            return fault(loopback_verdict::line_lost, c, -1);
        ++sent_;
        int got = wait(deadline_ticks);
        if (got == serial_timed_out) {
            got = wait(late_ticks);
            if (got == serial_timed_out) return fault(loopback_verdict::missing, c, -1);
            if (got >= 0 && got <= 0xFF) {
                r_.late_ms = static_cast<long>(timing::now_ms() - start);
                return fault(loopback_verdict::late, c, got);
            }
        }
        if (got == serial_aborted) return fault(loopback_verdict::cancelled, c, -1);
        if (got < 0 || got > 0xFF) return fault(loopback_verdict::line_lost, c, -1);
        if (got != c) return fault(loopback_verdict::damaged, c, got);
        times_.push_back(static_cast<long>(timing::now_ms() - start));
        ++r_.echoed;
        return true;
    }

    // After the last character: anything more that comes is not an echo.
    void expect_silence() {
        if (!sound()) return;
        const int got = wait(deadline_ticks);
        if (got == serial_timed_out) return;
        if (got == serial_aborted)
            fault(loopback_verdict::cancelled, -1, -1);
        else if (got >= 0 && got <= 0xFF)
            fault(loopback_verdict::extra, -1, got);
        else
            fault(loopback_verdict::line_lost, -1, -1);
    }

    // A cancel seen between characters (by link_write or link_read, which
    // ask the test themselves) ends the run as one seen in a wait.
    void note_cancel() {
        if (sound() && cancel_asked()) fault(loopback_verdict::cancelled, -1, -1);
    }

    void finish() {
        if (times_.empty()) return;
        std::vector<long> t = times_;
        std::sort(t.begin(), t.end());
        r_.median_ms = t[t.size() / 2];
        r_.worst_ms = t.back();
    }

  private:
    int wait(unsigned long ticks) {
        return line_.wait_for_char(ticks, [this] { return cancel_asked(); });
    }

    bool fault(loopback_verdict v, int sent, int received) {
        r_.verdict = v;
        r_.sent = sent;
        r_.received = received;
        r_.part = part_;
        r_.position = sent >= 0 ? position_ : -1;
        return false;
    }

    link_transport& line_;
    const loopback_options& o_;
    loopback_report& r_;
    loopback_part part_ = loopback_part::bytes;
    int position_ = -1;
    int sent_ = 0;
    std::vector<long> times_;
};

// The line link_write and link_read talk through during the test: every
// character they send goes out on its own and is waited for until it has
// come back, so their framing is what the cable carries. A fault cuts the
// send short, which ends the transfer. Their own waits for the radio find
// nothing: the echoes are taken here.
class echo_checked_line final : public link_transport {
  public:
    explicit echo_checked_line(loopback_run& run) : run_(run) {}

    long send(const char* buf, long len) override {
        for (long i = 0; i < len; ++i)
            if (!run_.echo(static_cast<unsigned char>(buf[i]))) return i;
        return len;
    }
    int tx_empty() override { return 1; }
    void tx_wait() override {}
    int take_char() override { return serial_nothing_waiting; }
    long rx_waiting() override { return 0; }
    int wait_for_char(unsigned long, const std::function<bool()>&) override {
        return serial_timed_out;
    }

  private:
    loopback_run& run_;
};

void send_byte_values(loopback_run& run) {
    run.enter(loopback_part::bytes);
    for (int v = 0; v < byte_values && run.echo(static_cast<unsigned char>(v)); ++v) {
    }
}

// The records of a write of record_bytes, stopped before its end command:
// the end command would have a radio count a programming.
void send_records(loopback_run& run) {
    if (!run.sound()) return;
    run.enter(loopback_part::records);
    echo_checked_line line(run);
    const int until = run.sent() + record_count * link_wire::record_length;
    link_options o;
    o.pace_ms = 0;  // each character is already waited for until it is back
    o.cancel = [&run, until] { return run.sent() >= until || run.cancel_asked(); };
    link_write(line, record_bytes, record_count, o);
    run.note_cancel();
}

// The opening of a read: the wake CR, the read's pause, its command.
void send_read_command(loopback_run& run) {
    if (!run.sound()) return;
    run.enter(loopback_part::read_command);
    echo_checked_line line(run);
    unsigned char image[e2_size];
    link_options o;
    o.cancel = [&run] { return run.cancel_asked(); };
    link_read(line, image, o);
    run.note_cancel();
}

}  // namespace

loopback_report link_loopback(link_transport& line, const loopback_options& options) {
    loopback_report r;
    r.characters = byte_values + record_count * link_wire::record_length + read_opening;
    r.deadline_ms = std::lround(deadline_ticks * serial_tick_ms);
    loopback_run run(line, options, r);
    send_byte_values(run);
    send_records(run);
    send_read_command(run);
    run.expect_silence();
    run.finish();
    return r;
}
