/*
 * Tests how the port names a user gives become devices, and how a backup file gets its name. The
 * port test points QOR_COM2 at a scratch file, resolves good names into a vector, then gathers the
 * text of the refusals and searches it at the end. The backup test puts files in the scratch
 * directory first, since the name chosen depends on what is there.
 */
#include "cli/radio_session.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "fleet/radio_fleet.h"
#include "support/scratch_dir.h"

namespace {

// COM names go through their variables, paths stand for themselves, and
// one device named twice (through a link, or a COM name) is refused.
TEST(RadioSession, PortsResolveAndADeviceIsNamedOnce) {
    scratch_dir dir;
    dir.write("dev0", std::string());
    ASSERT_EQ(symlink((dir / "dev0").c_str(), (dir / "link0").c_str()), 0);
    setenv("QOR_COM2", (dir / "dev0").c_str(), 1);
    std::vector<fleet_port> ports;
    // dev1 was never written, so a path resolves without the device being there; com2 in lower
    // case finds QOR_COM2 and keeps its spelling.
    EXPECT_EQ(resolve_ports("program", {"com2", dir / "dev1"}, ports), cli_ok);
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(ports[0].name, "com2");
    EXPECT_EQ(ports[0].device, dir / "dev0");
    EXPECT_EQ(ports[1].device, dir / "dev1");

    testing::internal::CaptureStderr();
    // link0 and QOR_COM2 both end at dev0, and the message blames the second name given.
    EXPECT_EQ(resolve_ports("program", {dir / "link0", "COM2"}, ports), cli_trouble);
    EXPECT_EQ(resolve_ports("program", {"ttyUSB0"}, ports), cli_trouble);
    EXPECT_EQ(resolve_ports("program", {"COM5"}, ports), cli_trouble);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("qor: program: --port COM2: the same device as --port " + dir / "link0"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("qor: program: --port ttyUSB0: not a port"), std::string::npos) << said;
    EXPECT_NE(said.find("qor: program: --port COM5: not a port"), std::string::npos) << said;
    unsetenv("QOR_COM2");
}

// A backup never takes the name of a file that is there.
TEST(RadioSession, BackupNamesNeverMeet) {
    scratch_dir dir;
    EXPECT_EQ(backup_name(dir.path(), "20240501-123456", "COM1"), dir / "20240501-123456-COM1.rad");
    EXPECT_EQ(backup_name(dir.path(), "20240501-123456", "/dev/serial/by-id/usb-FTDI A:1"),
              dir / "20240501-123456-usb-FTDI_A_1.rad");
    dir.write("20240501-123456-ttyUSB0.rad", std::string("old"));
    dir.write("20240501-123456-ttyUSB0-2.rad", std::string("old"));
    EXPECT_EQ(backup_name(dir.path(), "20240501-123456", "/dev/ttyUSB0"),
              dir / "20240501-123456-ttyUSB0-3.rad");
    // The last part of this path is two dots; with port before them and .rad after, three dots
    // meet.
    EXPECT_EQ(backup_name(dir.path(), "20240501-123456", "/tmp/.."),
              dir / "20240501-123456-port...rad");
}

}  // namespace
