// The serial ports this machine has, for `qor ports`: the UARTs among
// /dev/ttyS*, the USB adapters /dev/ttyUSB* and /dev/ttyACM* with their
// stable /dev/serial/by-id/ names, where COM1..COM4 point, and whether
// each port is free or held, and by which process.
#pragma once

#include <map>
#include <string>
#include <vector>

struct port_entry {
    std::string device;              // "/dev/ttyUSB0"
    std::vector<std::string> com;    // the COM names that point here
    std::vector<std::string> by_id;  // its /dev/serial/by-id/ names
    std::string state;               // "free", "held by process 1234 (picocom)", "busy" ...
};

// Where the listing looks; tests point these at a tree of their own.
struct ports_places {
    std::string dev = "/dev";
    std::string sys_tty = "/sys/class/tty";
    std::string by_id = "/dev/serial/by-id";
    std::string proc = "/proc";
};

// Every port, in the order ttyS, ttyUSB, ttyACM by number, then the COM
// names' devices found nowhere else; each with its state.
std::vector<port_entry> list_ports(const ports_places& places);

// Who holds a device: its lock file's process, else a process that has it
// open (openers: device, process, as /proc shows them), else what an open
// that takes nothing says (free, busy, no permission ...).
std::string port_state(const std::string& device, const ports_places& places,
                       const std::map<std::string, int>& openers);

// The listing as aligned columns under a header: PORT, COM, STATE, BY-ID.
std::string ports_table(const std::vector<port_entry>& ports);

// The listing for --json: {"ports": [{"device", "com", "by_id", "state",
// "free"}]}, "free" true when nothing holds the port.
std::string ports_json(const std::vector<port_entry>& ports);
