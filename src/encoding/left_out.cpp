#include "encoding/left_out.h"

#include <string>
#include <vector>

namespace {

// The numbers marked in flags[1..last] as runs: "5-7", "9".
std::vector<std::string> runs_of(const bool* flags, int last) {
    std::vector<std::string> runs;
    for (int n = 1; n <= last; ++n) {
        if (!flags[n]) continue;
        int end = n;
        while (end < last && flags[end + 1]) ++end;
        runs.push_back(end == n ? std::to_string(n)
                                : std::to_string(n) + "-" + std::to_string(end));
        n = end;
    }
    return runs;
}

// One list: its name and the first `shown` of its runs, then its count
// when runs are missing; only the count when none is shown.
std::string list_text(const char* name, int count, const std::vector<std::string>& runs,
                      std::size_t shown) {
    const std::string noun = std::string(name) + (count == 1 ? "" : "s");
    if (shown == 0) return std::to_string(count) + " " + noun;
    std::string text = noun + " ";
    for (std::size_t i = 0; i < shown; ++i) text += (i == 0 ? "" : ", ") + runs[i];
    if (shown < runs.size()) text += ", ... (" + std::to_string(count) + " in all)";
    return text;
}

struct list_part {
    const char* name;
    int count;
    std::vector<std::string> runs;
    std::size_t shown;
    std::string text() const { return list_text(name, count, runs, shown); }
};

std::string joined(const std::vector<list_part>& parts) {
    std::string text;
    for (const list_part& p : parts) text += (text.empty() ? "" : " and ") + p.text();
    return text;
}

}  // namespace

left_out_records image_left_out(const personality& p) {
    left_out_records r{};
    const int num_ch = programmed_channel_run(p);
    bool any_trunked = false;
    for (int ch = 1; ch <= num_channels; ++ch) {
        if (ch <= num_ch) {
            any_trunked = any_trunked || p.mode_array[ch] == 'T';
        } else if (p.mode_array[ch] != 'U') {
            r.channel[ch] = true;
            ++r.channels;
        }
    }
    // Without a trunked channel the image has no repeater table at all.
    const int first_left_out = any_trunked ? used_system_run(p) + 1 : 1;
    for (int s = first_left_out; s <= num_systems; ++s) {
        if (p.sys_freq_table[s].sys_used == 0) continue;
        r.system[s] = true;
        ++r.systems;
    }
    return r;
}

std::string left_out_text(const left_out_records& r, std::size_t width) {
    std::vector<list_part> parts;
    if (r.channels > 0)
        parts.push_back({"channel", r.channels, runs_of(r.channel, num_channels), 0});
    if (r.systems > 0) parts.push_back({"system", r.systems, runs_of(r.system, num_systems), 0});
    for (list_part& p : parts) p.shown = p.runs.size();
    // The list that shows the most runs gives one up until the text fits;
    // on a tie the systems give way first, so channels stay named longest.
    std::string text = joined(parts);
    while (text.size() > width) {
        list_part* most = nullptr;
        for (list_part& p : parts)
            if (p.shown > 0 && (most == nullptr || p.shown >= most->shown)) most = &p;
        if (most == nullptr) break;
        --most->shown;
        text = joined(parts);
    }
    // Room the last step freed goes back to the channels, then the systems.
    for (list_part& p : parts) {
        while (p.shown < p.runs.size()) {
            ++p.shown;
            const std::string longer = joined(parts);
            if (longer.size() > width) {
                --p.shown;
                break;
            }
            text = longer;
        }
    }
    if (text.size() > width) text.resize(width);
    return text;
}
