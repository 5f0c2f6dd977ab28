#include "fleet/radio_guard.h"

#include "encoding/eeprom_layout.h"
#include "fleet/radio_units.h"
#include "platform/text_format.h"

namespace {

using namespace eeprom_layout;

// The bytes in hex, separated by spaces: "08 01 0A 01".
std::string hex_bytes(const std::vector<unsigned char>& bytes) {
    std::string text;
    for (unsigned char b : bytes) text += (text.empty() ? "" : " ") + text_format("%02X", b);
    return text;
}

// The header bytes of one source that differ from the layout's constants:
// "the radio's NAME are HELD, this radio's are WANTED". For the reference
// every byte is named, so the dividers read whole; for the fixed bytes
// only the ones that differ, each at its address.
std::string header_difference(const unsigned char* held, header_source source) {
    std::vector<unsigned char> got, wanted;
    std::string where;
    bool differs = false;
    for (const header_byte& h : header_layout) {
        if (h.source != source) continue;
        const bool same = held[h.address] == h.value;
        differs = differs || !same;
        if (source == header_source::fixed && same) continue;
        got.push_back(held[h.address]);
        wanted.push_back(h.value);
        where += (where.empty() ? "" : ", ") + text_format("0x%04X", h.address);
    }
    if (!differs) return "";
    if (source == header_source::reference)
        return "the radio's reference bytes are " + hex_bytes(got) + ", this radio's are " +
               hex_bytes(wanted);
    const bool one = got.size() == 1;
    return std::string("the radio's fixed header ") + (one ? "byte at " : "bytes at ") + where +
           (one ? " is " : " are ") + hex_bytes(got) + ", this radio's " + (one ? "is " : "are ") +
           hex_bytes(wanted);
}

}  // namespace

std::vector<std::string> radio_image_differences(const unsigned char* held) {
    std::vector<std::string> differences;
    // The reference dividers come first: they say most plainly what radio
    // this is.
    for (header_source source : {header_source::reference, header_source::fixed})
        if (std::string d = header_difference(held, source); !d.empty()) differences.push_back(d);
    if (const int count = held[channel_count_address]; count > num_channels)
        differences.push_back(text_format("the radio counts %d channels, this radio at most %d",
                                          count, num_channels));
    return differences;
}

std::string radio_image_refusal(const unsigned char* held) {
    std::string text;
    for (const std::string& d : radio_image_differences(held))
        text += (text.empty() ? "" : "; ") + d;
    return text.empty() ? text : text + ": not a radio this file is for";
}

std::string unit_held(const unsigned char* held, const std::vector<unit_ids>& units,
                      const std::string& meant) {
    const std::string ids = image_ltr_ids(held);
    if (ids.empty()) return "";
    std::string other;
    for (const unit_ids& u : units) {
        if (u.ltr_ids != ids) continue;
        if (u.name == meant) return "";
        if (other.empty()) other = u.name;
    }
    return other;
}

std::string wrong_unit_message(const std::string& port, const std::string& held,
                               const std::string& meant, const std::string& source) {
    return "the radio on " + port + " holds " + held + "'s IDs; " + source + " gives it " + meant;
}
