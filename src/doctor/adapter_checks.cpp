// USB serial adapters: their stable names and what they are.
#include "doctor/doctor_checks.h"

namespace {

struct known_chip {
    const char* vendor;
    const char* product;
    const char* chip;
};

// The adapters' chips a bench meets most, by their USB vendor and product.
constexpr known_chip known_chips[] = {
    {"067b", "2303", "Prolific PL2303 (or one of its clones)"},
    {"0557", "2008", "ATEN UC-232A (a PL2303 inside)"},
    {"1a86", "7523", "WCH CH340"},
    {"1a86", "5523", "WCH CH341"},
    {"1a86", "55d4", "WCH CH9102"},
    {"0403", "6001", "FTDI FT232R"},
    {"0403", "6010", "FTDI FT2232"},
    {"0403", "6011", "FTDI FT4232"},
    {"0403", "6014", "FTDI FT232H"},
    {"0403", "6015", "FTDI FT-X (FT230X, FT231X)"},
    {"10c4", "ea60", "Silicon Labs CP210x"},
    {"10c4", "ea70", "Silicon Labs CP2105"},
    {"10c4", "ea71", "Silicon Labs CP2108"},
};

struct usb_facts {
    std::string dir;  // its sysfs directory; empty: not on USB
    std::string vendor, product, serial, words;
};

usb_facts usb_of(const bench_facts& facts, const serial_device& d) {
    usb_facts u;
    u.dir = usb_device_of(facts.view, d);
    if (u.dir.empty()) return u;
    u.vendor = facts.view.first_line(u.dir + "/idVendor");
    u.product = facts.view.first_line(u.dir + "/idProduct");
    u.serial = facts.view.first_line(u.dir + "/serial");
    for (const char* f : {"/manufacturer", "/product"}) {
        const std::string w = facts.view.first_line(u.dir + f);
        if (!w.empty()) u.words += (u.words.empty() ? "" : " ") + w;
    }
    return u;
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
    return text;
}

// What to name a port by when its by-id name will not do: its by-path
// name, or a name of its own from a udev rule on its USB socket.
std::string stable_name(const serial_device& d, const usb_facts& u) {
    if (!d.by_path.empty()) return "name it by its USB socket: " + d.by_path.front();
    const std::string socket = u.dir.substr(u.dir.rfind('/') + 1);
    return "a udev rule line to name it by its USB socket: SUBSYSTEM==\"tty\", KERNELS==\"" + socket +
           "\", SYMLINK+=\"qor-" + d.name + "\"";
}

}  // namespace

void check_by_id(const bench_facts& facts, doctor_findings& out) {
    std::vector<usb_facts> usb;
    for (const serial_device& d : facts.devices) usb.push_back(d.exists ? usb_of(facts, d) : usb_facts{});
    for (std::size_t i = 0; i < facts.devices.size(); ++i) {
        const serial_device& d = facts.devices[i];
        if (usb[i].dir.empty()) continue;
        // udev makes the by-id name of the vendor, the product and the
        // serial number: two adapters alike in all three get one name.
        std::vector<std::string> alike;
        for (std::size_t j = 0; j < facts.devices.size(); ++j)
            if (j != i && !usb[j].dir.empty() && usb[j].vendor == usb[i].vendor &&
                usb[j].product == usb[i].product && usb[j].serial == usb[i].serial)
                alike.push_back(facts.devices[j].path);
        if (!alike.empty()) {
            const std::string name = d.by_id.empty() ? "its by-id name" : d.by_id.front();
            out.push_back({"by-id", d.path, doctor_grade::warn,
                           name + " is one name for it and " + joined(alike) +
                               (usb[i].serial.empty() ? " (adapters without a serial number)"
                                                      : " (the same serial number)") +
                               ", and leads to whichever was plugged in last",
                           stable_name(d, usb[i])});
        } else if (d.by_id.empty()) {
            out.push_back({"by-id", d.path, doctor_grade::warn,
                           "no /dev/serial/by-id name: its ttyUSB number may change when it is plugged in again",
                           stable_name(d, usb[i])});
        } else {
            out.push_back({"by-id", d.path, doctor_grade::ok, joined(d.by_id), ""});
        }
    }
}

void check_usb(const bench_facts& facts, doctor_findings& out) {
    for (const serial_device& d : facts.devices) {
        if (!d.exists) continue;
        const usb_facts u = usb_of(facts, d);
        if (u.dir.empty()) continue;
        std::string chip = "a chip not known here";
        for (const known_chip& k : known_chips)
            if (u.vendor == k.vendor && u.product == k.product) chip = k.chip;
        out.push_back({"usb", d.path, doctor_grade::ok,
                       "USB " + u.vendor + ":" + u.product + (u.words.empty() ? "" : " " + u.words) +
                           ", " + chip,
                       ""});
    }
}
