// Console tests that build or read EEPROM images: each runs in a fresh
// temporary directory, so the dump the writer leaves in the current
// directory lands there and is removed afterwards.
#pragma once

#include <array>
#include <string>

#include "encoding/personality.h"
#include "support/console_fixture.h"

using image_bytes = std::array<unsigned char, e2_size>;

class image_test : public console_test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Reads a file of the temporary directory whole; empty when missing.
    static std::string file_text(const char* name);

    std::string dir;

  private:
    std::string old_dir;
};

// A conventional channel on 450 MHz with every option off.
conv_type plain_conventional();

// True when a and b hold the same bytes in every table and setting.
bool same_personality(const personality& a, const personality& b);
