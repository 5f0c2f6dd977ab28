#include "fleet/radio_verify.h"

#include <cstdio>
#include <cstring>

#include "encoding/eeprom_image.h"
#include "encoding/personality.h"
#include "files/personality_diff.h"
#include "platform/text_format.h"

namespace {

// The differences between the two images' personalities, radio first; empty
// when either image is one the reader refuses.
std::vector<personality_difference> decoded_differences(const unsigned char* radio,
                                                        const unsigned char* sent) {
    if (!image_problems(radio).empty() || !image_problems(sent).empty()) return {};
    // Each image decoded into a personality of this call's own, so any
    // number of radios compare at once.
    personality radio_p, sent_p;
    image_decode(radio, radio_p);
    image_decode(sent, sent_p);
    return personality_differences(radio_p, sent_p);
}

std::string hex_address(int a) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(a));
    return text;
}

// Whether a difference is about the byte whose meaning is subject: the
// same name, or one of the fields the byte holds, by the layout's ids
// (byte 0 of channel 4 holds its scan list, busy lock-out and tone methods).
bool about(const personality_difference& difference, const std::string& subject,
           const image_byte_fields& held) {
    if (difference.subject == subject) return true;
    if (difference.field == field_id::none || difference.place != held.place) return false;
    for (field_id id : held.fields)
        if (id == difference.field) return true;
    return false;
}

// The values of the field at address: its decoded values when the decode
// shows them, otherwise the bytes.
std::vector<verify_value> values_at(int address, const std::string& subject,
                                    const std::vector<personality_difference>& diffs,
                                    const unsigned char* sent, const unsigned char* radio) {
    std::vector<verify_value> values;
    const image_byte_fields held = image_address_fields(sent, address);
    for (const personality_difference& d : diffs)
        if (about(d, subject, held)) values.push_back({d.subject, d.before, d.after});
    if (values.empty())
        values.push_back({subject, text_format("0x%02X", radio[address]),
                          text_format("0x%02X", sent[address])});
    return values;
}

// The line for the field at address.
std::string describe(int address, const std::vector<verify_value>& values) {
    std::string text;
    for (const verify_value& v : values) {
        if (!text.empty()) text += "; ";
        text += v.subject + ": radio " + v.radio + ", file " + v.file;
    }
    return hex_address(address) + " " + text;
}

}  // namespace

verify_report compare_images(const unsigned char* sent, const unsigned char* radio, int length,
                             int max_lines) {
    verify_report r;
    if (length > e2_size) length = e2_size;
    std::vector<personality_difference> diffs;
    bool decoded = false;
    std::string last_subject;
    int last_address = -2;
    for (int a = 0; a < length; ++a) {
        if (sent[a] == radio[a]) continue;
        ++r.differing_bytes;
        if (r.first_address < 0) r.first_address = a;
        if (!decoded) {
            diffs = decoded_differences(radio, sent);
            decoded = true;
        }
        const std::string subject = image_address_meaning(sent, a);
        // The bytes of one field (a frequency's three) make one line.
        const bool same_field = subject == last_subject && a - last_address <= 2;
        last_address = a;
        if (same_field) continue;
        last_subject = subject;
        const bool told = static_cast<int>(r.lines.size()) < max_lines;
        if (!told) ++r.more_lines;
        if (!told && !r.first.subject.empty()) continue;
        const std::vector<verify_value> values = values_at(a, subject, diffs, sent, radio);
        if (r.first.subject.empty()) r.first = values.front();
        if (told) r.lines.push_back(describe(a, values));
    }
    return r;
}
