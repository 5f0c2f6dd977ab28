// What the link core needs of a line to the radio: a small table of
// operations, so that the protocol never reaches into a port itself. The
// program's one transport is the serial port (serial_transport below);
// tests give the core a line in memory on the virtual clock.
//
// The results are the serial layer's: a received byte 0..255,
// serial_nothing_waiting, serial_timed_out, serial_aborted, and once the
// line is lost (it stays lost) serial_unplugged when the device went away
// or serial_line_lost when the line failed while it stayed.
#pragma once

#include <functional>

#include "platform/serial_port.h"
#include "platform/timing.h"

class link_transport {
  public:
    virtual ~link_transport() = default;

    // Queues characters for sending; how many were queued (fewer when the
    // line is lost).
    virtual long send(const char* buf, long len) = 0;
    // 1 once everything queued has left the line, 0 while some is still on
    // its way, serial_line_lost or serial_unplugged.
    virtual int tx_empty() = 0;
    // Waits, without spinning, until the transmitter can have made progress.
    virtual void tx_wait() = 0;
    // The next received byte, serial_nothing_waiting, serial_line_lost or
    // serial_unplugged.
    virtual int take_char() = 0;
    // Received characters not yet taken.
    virtual long rx_waiting() = 0;
    // Sleeps ms whatever arrives meanwhile, or less once a key or a cancel
    // the line watches is there; a line that watches nothing else sleeps
    // through the timing service.
    virtual void rest_ms(int ms) { timing::delay_ms(ms); }
    // Waits up to max_ticks ticks (serial_tick_ms each) for a received
    // byte, asking abort (when not empty) before each look: the byte,
    // serial_timed_out, serial_aborted, serial_line_lost or serial_unplugged.
    virtual int wait_for_char(unsigned long max_ticks, const std::function<bool()>& abort) = 0;
};

// An open serial port as the link's line: every operation is the serial
// layer's own. The port stays the caller's, to set up and to close.
class serial_transport final : public link_transport {
  public:
    explicit serial_transport(serial_port* port) : port_(port) {}

    long send(const char* buf, long len) override;
    int tx_empty() override;
    void tx_wait() override;
    int take_char() override;
    long rx_waiting() override;
    void rest_ms(int ms) override;
    int wait_for_char(unsigned long max_ticks, const std::function<bool()>& abort) override;

  private:
    serial_port* port_;
};
