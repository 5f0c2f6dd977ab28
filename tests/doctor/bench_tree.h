// A stand-in machine for the doctor: a tree in a temporary directory with
// the few files of /proc, /sys, /dev, /run/udev and /etc the checks read.
// The stand-in user, tech (uid 4242), is never the tester, so what it may
// open follows from the modes alone, whoever runs the tests; the devices
// belong to the tester, whose group the group file calls dialout.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/scratch_dir.h"

class bench_tree {
  public:
    static constexpr unsigned tech_uid = 4242;
    static constexpr unsigned tech_gid = 4242;

    bench_tree() {
        for (const char* d : {"proc/self", "sys/class/tty", "sys/devices/pci0000:00/usb1",
                              "dev/serial/by-id", "dev/serial/by-path", "run/udev/data", "etc",
                              "locks"})
            make_dirs(d);
        chmod((dir_ / "locks").c_str(), 01777);
    }

    std::string root() const { return dir_.path(); }
    std::string locks() const { return dir_ / "locks"; }
    std::string operator/(const std::string& name) const { return dir_ / name; }

    // tech's session, with dialout (the tester's group) or without; the
    // group file lists tech in dialout or not.
    void user(bool in_session, bool in_group_file) {
        const unsigned dialout = getegid();
        dir_.write("proc/self/status",
                   "Name:\tqor\nUid:\t4242\t4242\t4242\t4242\nGid:\t4242\t4242\t4242\t4242\n"
                   "Groups:\t4242 " + (in_session ? std::to_string(dialout) : std::string("100")) +
                       "\n");
        dir_.write("etc/group", "tech:x:4242:\nusers:x:100:tech\ndialout:x:" + std::to_string(dialout) +
                                    ":" + (in_group_file ? "pat,tech" : "pat") + "\n");
        dir_.write("etc/passwd", "owner:x:" + std::to_string(geteuid()) + ":0::/:/bin/sh\n" +
                                     "tech:x:4242:4242::/home/tech:/bin/bash\n");
    }

    // A USB adapter: its device (rw for owner and group), its sysfs
    // directories on a USB socket ("1-2"), and its by-id and by-path
    // links when named.
    void adapter(const std::string& name, int minor, const std::string& vendor,
                 const std::string& product, const std::string& words, const std::string& serial,
                 const std::string& socket, const std::string& by_id, const std::string& by_path) {
        dir_.write("dev/" + name, std::string());
        chmod((dir_ / ("dev/" + name)).c_str(), 0660);
        const std::string usb = "sys/devices/pci0000:00/usb1/" + socket;
        const std::string port = usb + "/" + socket + ":1.0/" + name;
        make_dirs(port);
        dir_.write(usb + "/idVendor", vendor + "\n");
        dir_.write(usb + "/idProduct", product + "\n");
        dir_.write(usb + "/product", words + "\n");
        if (!serial.empty()) dir_.write(usb + "/serial", serial + "\n");
        make_dirs("sys/class/tty/" + name);
        dir_.write("sys/class/tty/" + name + "/dev", "188:" + std::to_string(minor) + "\n");
        link("../../../../" + port, "sys/class/tty/" + name + "/device");
        if (!by_id.empty()) link("../../" + name, "dev/serial/by-id/" + by_id);
        if (!by_path.empty()) link("../../" + name, "dev/serial/by-path/" + by_path);
    }

    // A process with its name and the devices it has open.
    void process(int pid, const std::string& name, const std::vector<std::string>& open = {}) {
        const std::string p = "proc/" + std::to_string(pid);
        make_dirs(p + "/fd");
        dir_.write(p + "/comm", name + "\n");
        int fd = 3;
        for (const std::string& target : open) link(target, p + "/fd/" + std::to_string(fd++));
    }

    void write(const std::string& name, const std::string& text) const { dir_.write(name, text); }
    void link(const std::string& target, const std::string& name) const {
        symlink(target.c_str(), (dir_ / name).c_str());
    }
    void make_dirs(const std::string& path) const {
        std::string at;
        for (std::size_t i = 0; i <= path.size(); ++i)
            if (i == path.size() || path[i] == '/') {
                at = path.substr(0, i);
                mkdir((dir_ / at).c_str(), 0755);
            }
    }

  private:
    scratch_dir dir_;
};
