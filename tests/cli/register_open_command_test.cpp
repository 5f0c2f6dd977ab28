// cli_open_register, the one call a radio command makes before any port
// opens: the register found from the options and the environment, opened
// to record, or refused with the file named and the way out.
#include <CLI/CLI.hpp>
#include <gtest/gtest.h>

#include <fstream>

#include "cli/cli.h"
#include "cli/cli_io.h"
#include "register/register_fixture.h"

namespace {

using namespace register_fixture;

// The program's top-level register options and a command under them, as
// cli_main builds them, parsed from args.
struct parsed_line {
    CLI::App app{"qor"};
    CLI::App* command = nullptr;
    std::string file;
    bool off = false;

    explicit parsed_line(std::vector<std::string> args) {
        app.add_option("--register", file);
        app.add_flag("--no-register", off);
        app.fallthrough();
        command = app.add_subcommand("program");
        std::reverse(args.begin(), args.end());
        app.parse(args);
    }
};

class register_open_command_test : public register_test {};

TEST_F(register_open_command_test, a_register_to_record_into_is_opened_or_refused_with_the_way_out) {
    environment_guard env({{"QOR_REGISTER", nullptr}});
    {
        parsed_line line({"program", "--register", file()});
        std::unique_ptr<shop_register> reg;
        ASSERT_EQ(cli_open_register(*line.command, register_access::record, reg), cli_ok);
        ASSERT_TRUE(reg);
        EXPECT_EQ(reg->name(), file());
    }
    {
        parsed_line line({"--no-register", "program"});
        std::unique_ptr<shop_register> reg;
        EXPECT_EQ(cli_open_register(*line.command, register_access::record, reg), cli_ok);
        EXPECT_FALSE(reg) << "nothing is recorded";
    }
    std::ofstream(dir / "junk") << "not a database";
    {
        parsed_line line({"program", "--register", dir / "junk"});
        std::unique_ptr<shop_register> reg;
        EXPECT_EQ(cli_open_register(*line.command, register_access::record, reg), cli_trouble);
        EXPECT_FALSE(reg);
        EXPECT_EQ(cli_last_error(), "not a register (file is not a database); run with "
                                    "--no-register to go on without recording");
    }
    EXPECT_EQ(dir.read_text("junk"), "not a database");
}

}  // namespace
