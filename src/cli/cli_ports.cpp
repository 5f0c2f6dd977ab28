// `qor ports`: the serial ports this machine has, and who holds each.
#include <CLI/CLI.hpp>
#include <memory>

#include "cli/cli.h"
#include "cli/cli_io.h"
#include "cli/radio_ports.h"

namespace {

struct ports_options {
    bool json = false;  // one JSON document instead of the table
};

int run_ports(const ports_options& o) {
    const std::vector<port_entry> ports = list_ports(ports_places{});
    return cli_write_output("-", o.json ? ports_json(ports) : ports_table(ports));
}

}  // namespace

void setup_ports_command(CLI::App& sub, int& status) {
    auto o = std::make_shared<ports_options>();
    sub.add_flag("--json", o->json,
                 "one JSON document on standard output instead of the table (formats.md)");
    sub.footer(
        "Lists /dev/ttyS* that are UARTs, /dev/ttyUSB*, /dev/ttyACM* and the "
        "/dev/serial/by-id/ names, which of COM1 to COM4 points where (QOR_COM1 to "
        "QOR_COM4 change them), and who holds each port.");
    cli_example(sub, "qor ports | grep free");
    sub.callback([&status, o] { status = run_ports(*o); });
}
