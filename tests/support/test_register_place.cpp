// The radio commands record into the shop register, whose default place is
// in the user's home. Every run of the test binary (and every program it
// runs) records instead into a register of its own in a temporary
// directory, removed at the end; a test that asks for another place names
// it, and one about the default places sets the variables itself.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace {

class test_register_place : public ::testing::Environment {
  public:
    void SetUp() override {
        char pattern[] = "/tmp/qor-test-register-XXXXXX";
        if (!mkdtemp(pattern)) return;
        dir_ = pattern;
        setenv("QOR_REGISTER", (dir_ + "/register.sqlite").c_str(), 1);
    }
    void TearDown() override {
        if (dir_.empty()) return;
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

  private:
    std::string dir_;
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new test_register_place);

}  // namespace
