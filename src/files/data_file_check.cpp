/*
 * Judges the bytes of a file in three stages, each relying on the one before: the size, the
 * reasons found by image_problems put into words, and a trial decode and rebuild. check_data_file
 * stops at the first stage that refuses, so the counts are filled in only for an image that can be
 * decoded. The work is done on local copies and nothing is shown on the console.
 */
#include "files/data_file_check.h"

#include "encoding/eeprom_image.h"
#include "encoding/eeprom_layout.h"
#include "encoding/personality.h"
#include "platform/text_format.h"

namespace {

using namespace eeprom_layout;

// The reference divider bytes found and this radio's, and where they lie.
std::string reference_refusal(const unsigned char* image) {
    std::string found, wanted;
    int first = -1, last = -1;
    // The message names a single address range from the first to the last reference byte met,
    // which relies on header_layout listing them in ascending order.
    for (const header_byte& h : header_layout) {
        if (h.source != header_source::reference) continue;
        if (first < 0) first = h.address;
        last = h.address;
        // Only the first byte goes without a leading blank; an empty string marks it.
        found += text_format(found.empty() ? "%02X" : " %02X", image[h.address]);
        wanted += text_format(wanted.empty() ? "%02X" : " %02X", h.value);
    }
    return text_format(
        "reference divider bytes 0x%04X-0x%04X are %s, this radio's are "
        "%s (made for another reference frequency, read from an erased "
        "radio, or no data file at all)",
        first, last, found.c_str(), wanted.c_str());
}

// One reason in the command line's words, with its details.
std::string refusal_text(const unsigned char* image, const image_problem& p) {
    switch (p.fault) {
        case image_fault::reference_mismatch:
            // Leaves the switch for the return at the end, which also gives a fault value outside
            // the listed cases a text.
            break;
        case image_fault::too_many_channels:
            return text_format("holds %d channels (byte 0x%04X), the radio has %d", p.value,
                               channel_count_address, num_channels);
        case image_fault::system_number:
            return text_format("channel %d names system %d, the radio has systems 1 to %d",
                               p.channel, p.value, num_systems);
        case image_fault::repeaters_past_end:
            return text_format(
                "channel %d names system %d, whose repeaters would end at 0x%04lX, "
                "past the %d bytes of the image (repeater table at 0x%04lX)",
                p.channel, p.value, p.end, e2_size, p.table_start);
    }
    return reference_refusal(image);
}

}  // namespace

// The image must hold all e2_size bytes, since they are read at fixed addresses without a length.
std::vector<std::string> data_file_refusals(const unsigned char* image) {
    std::vector<std::string> refusals;
    for (const image_problem& p : image_problems(image)) refusals.push_back(refusal_text(image, p));
    return refusals;
}

namespace {

// Loads the image into a personality of its own and builds it again, as a
// save would: what it holds, and whether the build takes it.
void look_inside(const unsigned char* image, data_file_findings& f) {
    // Decoding presumes an image without refusals. The personality is local, so the changes a
    // build makes to frequencies and tones reach nobody else.
    personality p;
    image_decode(image, p);
    f.channels = programmed_channel_run(p);
    for (int ch = 1; ch <= num_channels; ++ch) {
        f.conventional += p.mode_array[ch] == 'C';
        f.trunked += p.mode_array[ch] == 'T';
    }
    // Systems count only when a trunked channel is there to use them.
    f.systems = f.trunked > 0 ? used_system_run(p) : 0;
    f.bytes_used = table_start_for(f.channels) + system_size * f.systems;
    // The rebuilt bytes are thrown away; only the result of the build matters. By the limit quoted
    // in the message, 50 channels with 8 systems fit (50 + 72 = 122), while 9 systems do not
    // (131).
    unsigned char rebuilt[e2_size];
    if (image_build(p, rebuilt) != image_build_result::built)
        f.save_back = text_format(
            "cannot be saved back as it stands: its channels name systems up "
            "to %d, so systems 1 to %d all count, and %d channels with %d "
            "systems need %d bytes, past the limit of a saved image (channels "
            "+ 9 x systems at most 124)",
            f.systems, f.systems, f.channels, f.systems, f.bytes_used);
}

}  // namespace

data_file_findings check_data_file(const unsigned char* bytes, std::size_t size) {
    data_file_findings f;
    // Must come first: a shorter buffer, say 1024 bytes, would be read past its end by the checks
    // that follow.
    if (size != static_cast<std::size_t>(e2_size)) {
        f.refusals.push_back(
            text_format("not a data file (%zu bytes, a data file has %d)", size, e2_size));
        return f;
    }
    f.refusals = data_file_refusals(bytes);
    // A refused image returns here with its counts still 0 and save_back empty.
    if (!f.refusals.empty()) return f;
    look_inside(bytes, f);
    return f;
}
