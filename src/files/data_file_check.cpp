#include "files/data_file_check.h"

#include <cstring>

#include "encoding/eeprom_image.h"
#include "encoding/eeprom_layout.h"
#include "encoding/personality.h"
#include "platform/text_format.h"

namespace {

using namespace eeprom_layout;

void check_reference(const unsigned char* image, std::vector<std::string>& refusals) {
    if (reference_bytes_match(image)) return;
    std::string found, wanted;
    int first = -1, last = -1;
    for (const header_byte& h : header_layout) {
        if (h.source != header_source::reference) continue;
        if (first < 0) first = h.address;
        last = h.address;
        found += text_format(found.empty() ? "%02X" : " %02X", image[h.address]);
        wanted += text_format(wanted.empty() ? "%02X" : " %02X", h.value);
    }
    refusals.push_back(
        text_format("reference divider bytes 0x%04X-0x%04X are %s, this radio's are "
                    "%s (made for another reference frequency, read from an erased "
                    "radio, or no data file at all)",
                    first, last, found.c_str(), wanted.c_str()));
}

// The systems the trunked channels name, and whether their repeaters lie
// within the image the reader takes them from.
void check_systems(const unsigned char* image, int records, std::vector<std::string>& refusals) {
    int largest = 0, named_by = 0;
    for (int ch = 1; ch <= records; ++ch) {
        const unsigned char* record = image + record_address(ch);
        if (!is_trunked_record(record)) continue;
        const int s = record[sys_num_offset];
        if (s > num_systems)
            refusals.push_back(text_format(
                "channel %d names system %d, the radio has systems 1 to %d", ch, s, num_systems));
        else if (s > largest) {
            largest = s;
            named_by = ch;
        }
    }
    if (largest == 0) return;
    const long start = table_start_of(image);
    const long end = start + static_cast<long>(system_size) * largest;
    if (end > e2_size)
        refusals.push_back(
            text_format("channel %d names system %d, whose repeaters would end at 0x%04lX, "
                        "past the %d bytes of the image (repeater table at 0x%04lX)",
                        named_by, largest, end, e2_size, start));
}

}  // namespace

std::vector<std::string> data_file_refusals(const unsigned char* image) {
    std::vector<std::string> refusals;
    check_reference(image, refusals);
    const int count = image[channel_count_address];
    if (count > num_channels)
        refusals.push_back(text_format("holds %d channels (byte 0x%04X), the radio has %d", count,
                                       channel_count_address, num_channels));
    check_systems(image, count > num_channels ? num_channels : count, refusals);
    return refusals;
}

namespace {

// Loads the image into the personality and builds it again, as a save
// would: what it holds, and whether the build takes it.
void look_inside(unsigned char* image, data_file_findings& f) {
    personality_clear();
    image_decode(image);
    f.channels = programmed_channel_run();
    for (int ch = 1; ch <= num_channels; ++ch) {
        f.conventional += mode_array[ch] == 'C';
        f.trunked += mode_array[ch] == 'T';
    }
    f.systems = f.trunked > 0 ? used_system_run() : 0;
    f.bytes_used = table_start_for(f.channels) + system_size * f.systems;
    unsigned char rebuilt[e2_size];
    if (image_build(rebuilt) != 0)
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
    if (size != static_cast<std::size_t>(e2_size)) {
        f.refusals.push_back(
            text_format("not a data file (%zu bytes, a data file has %d)", size, e2_size));
        return f;
    }
    unsigned char image[e2_size];
    std::memcpy(image, bytes, e2_size);
    f.refusals = data_file_refusals(image);
    if (!f.refusals.empty()) return f;
    // The reader and the writer work on the one personality; the one being
    // edited is put back whole.
    personality_copy kept;
    personality_save(kept);
    look_inside(image, f);
    personality_restore(kept);
    return f;
}
