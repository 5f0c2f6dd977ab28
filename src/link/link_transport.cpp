/*
 * Passes each operation of the link's line straight to the serial layer on the one port it was
 * given, results unchanged, and neither opens nor closes that port.
 */
#include "link/link_transport.h"

long serial_transport::send(const char* buf, long len) {
    return serial_send_buffer(port_, buf, len);
}

int serial_transport::tx_empty() {
    return serial_tx_empty(port_);
}

void serial_transport::tx_wait() {
    serial_tx_wait(port_);
}

int serial_transport::take_char() {
    return serial_take_char(port_);
}

long serial_transport::rx_waiting() {
    return serial_rx_waiting(port_);
}

void serial_transport::rest_ms(int ms) {
    // The factor turns milliseconds into microseconds, so 20 ms goes down as 20000.
    serial_rest(port_, ms * 1000L);
}

int serial_transport::wait_for_char(unsigned long max_ticks, const std::function<bool()>& abort) {
    return serial_wait_for_char(port_, max_ticks, abort);
}
