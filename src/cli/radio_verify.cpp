#include "cli/radio_verify.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "encoding/eeprom_image.h"
#include "encoding/personality.h"
#include "files/personality_diff.h"

namespace {

// The decode works on the process-wide personality; one at a time, and the
// personality put back afterwards.
std::mutex decode_mutex;

// The differences between the two images' personalities, radio first; empty
// when either image is one the reader refuses.
std::vector<personality_difference> decoded_differences(const unsigned char* radio,
                                                        const unsigned char* sent) {
    if (image_refusal(radio) || image_refusal(sent)) return {};
    std::lock_guard<std::mutex> l(decode_mutex);
    personality_copy kept, radio_p, sent_p;
    personality_save(kept);
    unsigned char copy[e2_size];
    std::memcpy(copy, radio, e2_size);
    personality_clear();
    image_decode(copy);
    personality_save(radio_p);
    std::memcpy(copy, sent, e2_size);
    personality_clear();
    image_decode(copy);
    personality_save(sent_p);
    personality_restore(kept);
    return personality_differences(radio_p, sent_p);
}

std::string hex_address(int a) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(a));
    return text;
}

// The line for the field at address: its decoded values when the decode
// shows them, otherwise the bytes.
std::string describe(int address, const std::string& subject,
                     const std::vector<personality_difference>& diffs, const unsigned char* sent,
                     const unsigned char* radio) {
    std::string line = hex_address(address) + " ";
    std::string values;
    for (const personality_difference& d : diffs) {
        const bool same = d.subject == subject;
        const bool inside = !subject.empty() && d.subject.size() > subject.size() &&
                            d.subject.compare(0, subject.size() + 1, subject + " ") == 0;
        if (!same && !inside) continue;
        if (!values.empty()) values += "; ";
        values += (inside ? d.subject : subject) + ": radio " + d.before + ", file " + d.after;
    }
    if (!values.empty()) return line + values;
    char bytes[48];
    std::snprintf(bytes, sizeof bytes, ": radio 0x%02X, file 0x%02X", radio[address],
                  sent[address]);
    return line + subject + bytes;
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
        if (static_cast<int>(r.lines.size()) < max_lines)
            r.lines.push_back(describe(a, subject, diffs, sent, radio));
        else
            ++r.more_lines;
    }
    return r;
}
