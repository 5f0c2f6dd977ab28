#include "cli/cli_suggest.h"

#include <algorithm>

namespace {

// More edits than this and the word is taken for something else.
constexpr int nearest_distance = 2;

// The letters of a word past its leading dashes.
std::size_t letters(const std::string& w) {
    const std::size_t dashes = w.find_first_not_of('-');
    return dashes == std::string::npos ? 0 : w.size() - dashes;
}

// Near enough to be meant: at most 2 edits, and fewer than half the
// letters of the longer word, so "-x" is not taken for every other short
// option, nor "re" for "read".
bool near_enough(const std::string& word, const std::string& candidate, int d) {
    return d <= nearest_distance &&
           static_cast<std::size_t>(2 * d) < std::max(letters(word), letters(candidate));
}

bool long_option(const std::string& w) {
    return w.size() > 2 && w.compare(0, 2, "--") == 0;
}

}  // namespace

int word_distance(const std::string& a, const std::string& b) {
    const std::size_t n = a.size(), m = b.size();
    // d[i][j]: the distance of a's first i letters and b's first j.
    std::vector<std::vector<int>> d(n + 1, std::vector<int>(m + 1));
    for (std::size_t i = 0; i <= n; ++i) d[i][0] = static_cast<int>(i);
    for (std::size_t j = 0; j <= m; ++j) d[0][j] = static_cast<int>(j);
    for (std::size_t i = 1; i <= n; ++i) {
        for (std::size_t j = 1; j <= m; ++j) {
            const int change = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[n][m];
}

std::vector<std::string> nearest_words(const std::string& word,
                                       const std::vector<std::string>& candidates) {
    std::string name = word;
    if (long_option(name) && name.find('=') != std::string::npos) name.resize(name.find('='));
    // Nothing but dashes names nothing.
    if (name.find_first_not_of('-') == std::string::npos) return {};
    int best = nearest_distance + 1;
    std::vector<std::string> nearest;
    for (const std::string& c : candidates) {
        // A long option is one of the long ones; a short one may be either
        // ("-json" for "--json").
        if (c == name || (long_option(name) && !long_option(c))) continue;
        const int d = word_distance(name, c);
        if (!near_enough(name, c, d)) continue;
        if (d < best) {
            best = d;
            nearest.clear();
        }
        if (d == best && std::find(nearest.begin(), nearest.end(), c) == nearest.end())
            nearest.push_back(c);
    }
    if (!nearest.empty()) return nearest;
    std::vector<std::string> begun;
    for (const std::string& c : candidates)
        if (letters(name) > 0 && c.size() > name.size() && c.compare(0, name.size(), name) == 0 &&
            std::find(begun.begin(), begun.end(), c) == begun.end())
            begun.push_back(c);
    if (begun.size() == 1) return begun;
    return {};
}

std::string did_you_mean(const std::string& word, const std::vector<std::string>& candidates) {
    const std::vector<std::string> nearest = nearest_words(word, candidates);
    if (nearest.empty()) return {};
    std::string text = "; did you mean ";
    for (std::size_t i = 0; i < nearest.size(); ++i) text += (i == 0 ? "'" : "' or '") + nearest[i];
    return text + "'?";
}
