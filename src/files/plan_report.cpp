/*
 * Collects the messages about plan files and prepares them for showing: the place of each, their
 * order, and the look of quoted text. Warnings and notes leave the error count alone, so comparing
 * the count before and after a step tells whether it failed.
 */
#include "files/plan_report.h"

#include <algorithm>
#include <cstdio>

void plan_report::error(const std::string& file, int line, int column, const std::string& text) {
    messages.push_back({plan_severity::error, file, line, column, text});
    ++errors;
}

void plan_report::warning(const std::string& file, int line, int column, const std::string& text) {
    messages.push_back({plan_severity::warning, file, line, column, text});
}

void plan_report::note(const std::string& file, int line, int column, const std::string& text) {
    messages.push_back({plan_severity::note, file, line, column, text});
}

std::string plan_message_place(const plan_message& m) {
    std::string place = m.file;
    // Line or column 0 means unknown, and a column is given only after a line: "file:12:5",
    // "file:12" or just "file".
    if (m.line > 0) {
        place += ':' + std::to_string(m.line);
        if (m.column > 0) place += ':' + std::to_string(m.column);
    }
    return place;
}

std::vector<plan_message> plan_messages_in_order(const plan_report& report) {
    // Files rank by their first message, not by alphabet.
    std::vector<std::string> files;
    for (const plan_message& m : report.messages)
        if (std::find(files.begin(), files.end(), m.file) == files.end()) files.push_back(m.file);
    auto file_rank = [&files](const std::string& f) {
        return std::find(files.begin(), files.end(), f) - files.begin();
    };
    std::vector<plan_message> sorted = report.messages;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](const plan_message& a, const plan_message& b) {
                         const auto fa = file_rank(a.file), fb = file_rank(b.file);
                         if (fa != fb) return fa < fb;
                         if (a.line != b.line) return a.line < b.line;
                         return a.column < b.column;
                     });
    return sorted;
}

std::string plan_quoted(const std::string& text) {
    // Counts bytes of the source text, so an escape such as \x09 counts as one; a 41st byte turns
    // into the dots.
    constexpr std::size_t longest = 40;
    std::string q = "\"";
    std::size_t shown = 0;
    // Unsigned, so bytes from 0x80 up are not negative and taken for control characters; they pass
    // unchanged.
    for (unsigned char c : text) {
        if (shown == longest) {
            q += "...";
            break;
        }
        if (c == '"' || c == '\\') {
            q += '\\';
            q += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02X", c);
            q += esc;
        } else {
            q += static_cast<char>(c);
        }
        ++shown;
    }
    return q + "\"";
}
