#include "cli/radio_ports.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "platform/serial_lock.h"
#include "support/lock_dir_guard.h"
#include "support/scratch_dir.h"

namespace {

class RadioPorts : public ::testing::Test {
  protected:
    void SetUp() override {
        places.dev = dir / "dev";
        places.sys_tty = dir / "sys";
        places.by_id = dir / "by-id";
        for (const std::string& d : {places.dev, places.sys_tty, places.by_id, dir / "locks"})
            mkdir(d.c_str(), 0755);
        locks.emplace(dir / "locks");
        for (const char* name : {"ttyS0", "ttyS1", "ttyS10", "ttyUSB0", "ttyACM2", "ttyX", "ttySx"})
            dir.write("dev/" + std::string(name), std::string());
        // ttyS0 has a UART, ttyS1 only the placeholder, ttyS10 a kernel
        // without the type file.
        mkdir((dir / "sys/ttyS0").c_str(), 0755);
        dir.write("sys/ttyS0/type", std::string("4\n"));
        mkdir((dir / "sys/ttyS1").c_str(), 0755);
        dir.write("sys/ttyS1/type", std::string("0\n"));
        mkdir((dir / "sys/ttyS10").c_str(), 0755);
        mkdir((dir / "sys/ttyS10/device").c_str(), 0755);
        symlink((places.dev + "/ttyUSB0").c_str(),
                (places.by_id + "/usb-FTDI_A1-if00-port0").c_str());
        setenv("QOR_COM1", (places.by_id + "/usb-FTDI_A1-if00-port0").c_str(), 1);
        setenv("QOR_COM2", (places.dev + "/missing").c_str(), 1);
        setenv("QOR_COM3", (places.dev + "/ttyS0").c_str(), 1);
        setenv("QOR_COM4", (places.dev + "/ttyACM2").c_str(), 1);
    }
    void TearDown() override {
        for (const char* v : {"QOR_COM1", "QOR_COM2", "QOR_COM3", "QOR_COM4"}) unsetenv(v);
        locks.reset();
    }

    scratch_dir dir;
    std::optional<lock_dir_guard> locks;
    ports_places places;
};

TEST_F(RadioPorts, ListsUartsAdaptersTheirNamesAndTheComPorts) {
    // A live lock file on ttyACM2 (the test's parent), and ttyUSB0 held
    // open here without one.
    char lock[16];
    std::snprintf(lock, sizeof lock, "%10d\n", static_cast<int>(getppid()));
    dir.write("locks/LCK..ttyACM2", std::string(lock));
    const int held = open((places.dev + "/ttyUSB0").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    const std::vector<port_entry> ports = list_ports(places);
    close(held);

    ASSERT_EQ(ports.size(), 5u);
    EXPECT_EQ(ports[0].device, places.dev + "/ttyS0");
    EXPECT_EQ(ports[0].com, std::vector<std::string>{"COM3"});
    EXPECT_EQ(ports[0].state, "not a terminal device");
    EXPECT_EQ(ports[1].device, places.dev + "/ttyS10");
    EXPECT_TRUE(ports[1].com.empty());
    EXPECT_EQ(ports[2].device, places.dev + "/ttyUSB0");
    EXPECT_EQ(ports[2].com, std::vector<std::string>{"COM1"});
    EXPECT_EQ(ports[2].by_id, std::vector<std::string>{places.by_id + "/usb-FTDI_A1-if00-port0"});
    EXPECT_EQ(ports[2].state.substr(0, 16 + std::to_string(getpid()).size()),
              "held by process " + std::to_string(getpid()));
    EXPECT_EQ(ports[3].device, places.dev + "/ttyACM2");
    EXPECT_EQ(ports[3].com, std::vector<std::string>{"COM4"});
    EXPECT_EQ(ports[3].state.substr(0, 16 + std::to_string(getppid()).size()),
              "held by process " + std::to_string(getppid()));
    EXPECT_EQ(ports[4].device, places.dev + "/missing");
    EXPECT_EQ(ports[4].com, std::vector<std::string>{"COM2"});
    EXPECT_EQ(ports[4].state, "no such device");
}

TEST_F(RadioPorts, TableColumnsLineUp) {
    std::vector<port_entry> ports = {
        {"/dev/ttyS0", {"COM1"}, {}, "free"},
        {"/dev/ttyUSB0",
         {"COM3", "COM4"},
         {"/dev/serial/by-id/usb-X"},
         "held by process 7 (picocom)"},
    };
    EXPECT_EQ(ports_table(ports),
              "PORT          COM        STATE                        BY-ID\n"
              "/dev/ttyS0    COM1       free\n"
              "/dev/ttyUSB0  COM3,COM4  held by process 7 (picocom)  /dev/serial/by-id/usb-X\n");
}

}  // namespace
