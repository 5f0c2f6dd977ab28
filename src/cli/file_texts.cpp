#include "cli/file_texts.h"

#include "cli/cli_io.h"
#include "files/personality_diff.h"

namespace {

std::string counted(int n, const char* one, const char* many) {
    return text_format("%d %s", n, n == 1 ? one : many);
}

}  // namespace

std::string check_line(const std::string& name, const data_file_findings& f) {
    if (!f.refusals.empty()) return name + ": bad\n";
    const char* verdict = f.save_back.empty() ? "ok" : "warning";
    return name + ": " + verdict + ", " + counted(f.channels, "channel", "channels") +
           text_format(" (%d conventional, %d trunked), ", f.conventional, f.trunked) +
           counted(f.systems, "system", "systems") +
           text_format(", %d of %d bytes\n", f.bytes_used, e2_size);
}

std::string diff_text(const unsigned char* image_a, const personality_copy& a,
                      const unsigned char* image_b, const personality_copy& b, bool bytes) {
    std::string text;
    for (const personality_difference& d : personality_differences(a, b))
        text += d.subject + ": " + d.before + " -> " + d.after + "\n";
    int differing = 0, first = -1;
    for (int address = 0; address < e2_size; ++address) {
        if (image_a[address] == image_b[address]) continue;
        ++differing;
        if (first < 0) first = address;
        if (!bytes) continue;
        // A byte can mean two things when the files differ in what their
        // headers describe (a channel in one, free memory in the other).
        std::string meaning = image_address_meaning(image_a, address);
        const std::string other = image_address_meaning(image_b, address);
        if (other != meaning) meaning += " / " + other;
        text += text_format("0x%04X: %02X -> %02X (%s)\n", address, image_a[address],
                            image_b[address], meaning.c_str());
    }
    if (differing > 0)
        text += text_format("%d %s, first at 0x%04X\n", differing,
                            differing == 1 ? "byte differs" : "bytes differ", first);
    return text;
}
