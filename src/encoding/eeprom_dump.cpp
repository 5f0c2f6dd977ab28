// The dump's line formats: the byte always stands in columns 15 and 16,
// whatever the width of the address.
#include "encoding/eeprom_dump.h"

#include <cstdio>
#include <string>

#include "encoding/personality.h"
#include "platform/safe_write.h"

namespace {

struct dump_format {
    int below;  // addresses below this take the format
    const char* format;
};

constexpr dump_format dump_formats[] = {
    {10, " %d            %02X\r\n"},
    {100, " %d           %02X\r\n"},
    {1000, " %d          %02X\r\n"},
    {e2_size, " %d         %02X\r\n"},
};

const char* format_for(int address) {
    for (const dump_format& f : dump_formats)
        if (address < f.below) return f.format;
    return dump_formats[3].format;
}

}  // namespace

std::string eeprom_dump_text(const unsigned char* image) {
    std::string text;
    text.reserve(e2_size * 18);
    char line[32];
    for (int address = 0; address < e2_size; ++address) {
        const int n = std::snprintf(line, sizeof line, format_for(address), address,
                                    static_cast<unsigned>(image[address]));
        text.append(line, static_cast<std::size_t>(n));
    }
    return text;
}

bool write_eeprom_dump(const unsigned char* image) {
    // Written whole and then put in place, like the data file, so a dump
    // never goes out half written. The name is the dump's own: a link of
    // that name is replaced, never followed to the file it names.
    const std::string text = eeprom_dump_text(image);
    return replace_file(eeprom_dump_name, reinterpret_cast<const unsigned char*>(text.data()),
                        text.size(), link_handling::replace_link) == save_result::saved;
}
