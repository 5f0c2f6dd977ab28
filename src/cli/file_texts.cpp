/*
 * Turns the findings about one data file, or the comparison of two, into text lines or JSON
 * values; nothing is printed here. Both diff forms combine the differences of the decoded
 * personalities with a walk over every image address, so each image must hold e2_size bytes. The
 * two can disagree: bytes may differ where no personality field does. The JSON functions return
 * objects that json_document turns into text as the last step.
 */
#include "cli/file_texts.h"

#include "cli/cli_io.h"
#include "files/personality_diff.h"

namespace {

// Pads to four upper-case digits, so address 69 gives "0x0045".
std::string hex_address(int address) {
    return text_format("0x%04X", address);
}

std::string hex_byte(unsigned char b) {
    return text_format("%02X", b);
}

// A byte that differs, with what it means in each image.
struct differing_byte {
    int address;
    std::string meaning_a, meaning_b;
};

// The result is in ascending address order. diff_json depends on that: it takes element 0 as the
// first differing address and the first match as a field's lowest one.
std::vector<differing_byte> differing_bytes(const unsigned char* image_a,
                                            const unsigned char* image_b) {
    std::vector<differing_byte> found;
    for (int address = 0; address < e2_size; ++address)
        if (image_a[address] != image_b[address])
            found.push_back({address, image_address_meaning(image_a, address),
                             image_address_meaning(image_b, address)});
    return found;
}

// A byte belongs to a field when it means the field, or a part of it: the
// bytes of "channel 7 Transmit Frequency" belong to "channel 7".
bool belongs_to(const std::string& meaning, const std::string& field) {
    return meaning == field ||
           (meaning.size() > field.size() && meaning.compare(0, field.size(), field) == 0 &&
            meaning[field.size()] == ' ');
}

// Only exactly 1 takes the singular: "1 channel", but "0 channels" and "2 channels".
std::string counted(int n, const char* one, const char* many) {
    return text_format("%d %s", n, n == 1 ? one : many);
}

}  // namespace

std::string check_line(const std::string& name, const data_file_findings& f) {
    // A refusal outranks everything else: the line ends here, without counts, even if save_back
    // also has something to say.
    if (!f.refusals.empty()) return name + ": bad\n";
    const char* verdict = f.save_back.empty() ? "ok" : "warning";
    return name + ": " + verdict + ", " + counted(f.channels, "channel", "channels") +
           text_format(" (%d conventional, %d trunked), ", f.conventional, f.trunked) +
           counted(f.systems, "system", "systems") +
           text_format(", %d of %d bytes\n", f.bytes_used, e2_size);
}

std::string diff_text(const unsigned char* image_a, const personality& a,
                      const unsigned char* image_b, const personality& b, bool bytes) {
    std::string text;
    for (const personality_difference& d : personality_differences(a, b))
        text += d.subject + ": " + d.before + " -> " + d.after + "\n";
    // -1 stands for no difference found yet, since 0 is a real address and may be the first that
    // differs.
    int differing = 0, first = -1;
    for (int address = 0; address < e2_size; ++address) {
        if (image_a[address] == image_b[address]) continue;
        ++differing;
        if (first < 0) first = address;
        // The count and the first address are already updated at this point, so the summary is the
        // same with or without the byte lines.
        if (!bytes) continue;
        // A byte can mean two things when the files differ in what their
        // headers describe (a channel in one, free memory in the other).
        std::string meaning = image_address_meaning(image_a, address);
        const std::string other = image_address_meaning(image_b, address);
        if (other != meaning) meaning += " / " + other;
        text += text_format("0x%04X: %02X -> %02X (%s)\n", address, image_a[address],
                            image_b[address], meaning.c_str());
    }
    // The summary depends on the bytes alone. Images that differ only in bytes no personality
    // field shows still get it, even when no other line was written.
    if (differing > 0)
        text += text_format("%d %s, first at 0x%04X\n", differing,
                            differing == 1 ? "byte differs" : "bytes differ", first);
    return text;
}

nlohmann::ordered_json check_json(const std::string& name, const data_file_findings& f) {
    nlohmann::ordered_json j;
    j["file"] = name;
    const bool bad = !f.refusals.empty();
    j["verdict"] = bad ? "bad" : f.save_back.empty() ? "ok" : "warning";
    // Made an array explicitly, so a file without reasons shows [] and not null.
    j["reasons"] = nlohmann::ordered_json::array();
    for (const std::string& why : f.refusals) j["reasons"].push_back(why);
    // save_back is added only for a file that is not bad, so the reasons match the verdict:
    // refusals for "bad", the one save_back text for "warning".
    if (!bad && !f.save_back.empty()) j["reasons"].push_back(f.save_back);
    if (bad) return j;
    j["channels"] = f.channels;
    j["conventional"] = f.conventional;
    j["trunked"] = f.trunked;
    j["systems"] = f.systems;
    j["bytes_used"] = f.bytes_used;
    j["bytes"] = e2_size;
    return j;
}

nlohmann::ordered_json unreadable_json(const std::string& name, const std::string& why) {
    nlohmann::ordered_json j;
    j["file"] = name;
    j["verdict"] = "unreadable";
    j["reasons"] = nlohmann::ordered_json::array();
    // An empty reason is left out, so the array stays empty instead of holding "".
    if (!why.empty()) j["reasons"].push_back(why);
    return j;
}

nlohmann::ordered_json diff_json(const std::string& name_a, const unsigned char* image_a,
                                 const personality& a, const std::string& name_b,
                                 const unsigned char* image_b, const personality& b, bool bytes) {
    const std::vector<differing_byte> differing = differing_bytes(image_a, image_b);
    nlohmann::ordered_json j;
    j["a"] = name_a;
    j["b"] = name_b;
    nlohmann::ordered_json differences = nlohmann::ordered_json::array();
    for (const personality_difference& d : personality_differences(a, b)) {
        nlohmann::ordered_json one;
        one["field"] = d.subject;
        one["a"] = d.before;
        one["b"] = d.after;
        // Set to null before the search, so the key is present even when no differing byte belongs
        // to the field.
        one["address"] = nullptr;
        // Either image's meaning is enough, as a byte may mean the field in one file and something
        // else in the other. The name must end at a space or at the end of the meaning, so
        // "channel 7" does not pick up a byte of "channel 70".
        for (const differing_byte& x : differing)
            if (belongs_to(x.meaning_a, d.subject) || belongs_to(x.meaning_b, d.subject)) {
                one["address"] = hex_address(x.address);
                break;
            }
        differences.push_back(one);
    }
    // Both lists must be empty: a differing byte makes the files different even when their
    // personalities compare equal.
    j["same"] = differing.empty() && differences.empty();
    j["differences"] = differences;
    j["bytes_differ"] = differing.size();
    // Both branches are wrapped as JSON values because the conditional operator needs one common
    // type for null and a string.
    j["first_address"] = differing.empty()
                             ? nlohmann::ordered_json(nullptr)
                             : nlohmann::ordered_json(hex_address(differing[0].address));
    if (bytes) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const differing_byte& x : differing) {
            nlohmann::ordered_json one;
            one["address"] = hex_address(x.address);
            one["a"] = hex_byte(image_a[x.address]);
            one["b"] = hex_byte(image_b[x.address]);
            one["meaning"] =
                x.meaning_a == x.meaning_b ? x.meaning_a : x.meaning_a + " / " + x.meaning_b;
            list.push_back(one);
        }
        j["bytes"] = list;
    }
    return j;
}

std::string json_document(const nlohmann::ordered_json& j) {
    // The library's default error handler throws on invalid UTF-8, which a file name may contain;
    // replace keeps the document going out. The false leaves valid non-ASCII letters unescaped.
    return j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}
