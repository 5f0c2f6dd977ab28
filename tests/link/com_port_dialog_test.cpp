/*
 * Drives the COM port dialog with scripted keys, both directly and through the main menu, and
 * checks the stored port, screen, help line and tones. The fixture maps COM2 to a pseudo-terminal
 * and COM3 to a path that does not exist, so one choice opens and the other fails. Ports are
 * stored from zero but typed from one: typing 2 stores 1.
 */
#include "link/com_port_dialog.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "link/link_screens.h"
#include "link/radio_on_pty.h"
#include "platform/serial_port.h"
#include "shell/main_menu.h"
#include "support/console_fixture.h"
#include "ui/keys.h"

namespace {

class com_port_dialog : public console_test {
  protected:
    void SetUp() override {
        console_test::SetUp();
        main_menu_start(ctx);
        // The last argument replaces a value already in the environment, so the shell's own
        // setting cannot leak in.
        setenv("QOR_COM2", radio.path().c_str(), 1);
        setenv("QOR_COM3", "/nonexistent/ttyQOR", 1);
    }
    void TearDown() override {
        unsetenv("QOR_COM2");
        unsetenv("QOR_COM3");
        console_test::TearDown();
    }
    radio_on_pty radio;
    // Static, so the tests share it; SetUp starts the menu on it again each time.
    static inline menu_context ctx;
};

TEST_F(com_port_dialog, PortNames) {
    char name[8] = "keep";
    const char* expected[] = {"COM1", "COM2", "COM3", "COM4"};
    for (unsigned p = 0; p < 4; ++p) {
        EXPECT_EQ(get_com_port_string(name, p), 0);
        EXPECT_STREQ(name, expected[p]);
    }
    // Index 4 is the first past COM4: the refreshed text shows that a refused index leaves the
    // buffer alone.
    std::strcpy(name, "keep");
    EXPECT_EQ(get_com_port_string(name, 4), 1);
    EXPECT_STREQ(name, "keep");
}

TEST_F(com_port_dialog, ExistingDeviceIsTakenAndShownOnTheMainScreen) {
    keys({'8'});
    type("2\r");
    EXPECT_TRUE(main_menu_step(ctx));
    EXPECT_EQ(ctx.com_port, 1);
    EXPECT_TRUE(shows(62, 16, "COM2", white, blue));
    EXPECT_TRUE(clock.tones.empty());
    // Kept on every later return to the menu, and the port was let go.
    keys({'1', ' '});
    EXPECT_TRUE(main_menu_step(ctx));
    EXPECT_TRUE(shows(62, 16, "COM2", white, blue));
    serial_port* port = serial_open_path(serial_device_path(1), 300, 300, 0, nullptr);
    EXPECT_NE(port, nullptr);
    serial_close(port);
}

TEST_F(com_port_dialog, MissingDeviceIsRefusedAfterAMessage) {
    unsigned short port = 1;
    type("3\r");
    // Answers the message that follows the refusal; the last check proves it was consumed.
    keys({' '});
    EXPECT_EQ(change_com_port(&port), 2);
    EXPECT_EQ(port, 1);
    EXPECT_EQ(help_line(), "Port not available!, type a key to continue");
    EXPECT_EQ(clock.tones, (std::vector<recorded_tone>{{1000, 500}}));
    EXPECT_EQ(backend.keys_left(), 0u);
}

TEST_F(com_port_dialog, EntriesOutsideOneToFourChangeNothing) {
    const char* entries[] = {"5\r", "0\r", "22", "\x1b", "\r"};
    for (const char* e : entries) {
        // Starting from 1 on each pass makes a stray store of 0 or 4 visible.
        unsigned short port = 1;
        type(e);
        EXPECT_EQ(change_com_port(&port), 0) << e;
        EXPECT_EQ(port, 1) << e;
        EXPECT_TRUE(clock.tones.empty()) << e;
        while (backend.keys_left()) console::get_key();
    }
}

// The dialog's labels and frame are the golden screen port_dialog.
TEST_F(com_port_dialog, DialogShowsTheCurrentPortAndPrompt) {
    unsigned short port = 3;
    type("\x1b");
    change_com_port(&port);
    EXPECT_TRUE(shows(10 + 22, 10 + 2, "COM4", blue, cyan));
    EXPECT_EQ(text_at(10 + 20, 10 + 5, 1), "4");
    EXPECT_EQ(help_line(), "Enter the number of the new COM port, 1-4");
}

}  // namespace
