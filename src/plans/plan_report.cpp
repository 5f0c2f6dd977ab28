/*
 * Gathers the messages of a plan in the order they arise and counts the errors among them, then
 * prepares them for showing. Ordering and summarising work on copies, so the report itself keeps
 * its original order; summarising starts from the ordered list, which puts repeated warnings in
 * line order. The text helpers at the end make text taken from a plan printable, escaping what a
 * terminal would act on, and two of them also cut it short.
 */
#include "plans/plan_report.h"

#include <algorithm>
#include <cstdio>

void plan_report::error(const std::string& file, int line, int column, const std::string& text) {
    messages.push_back({plan_severity::error, file, line, column, text, plan_unfit::none, ""});
    // The count must rise with each error stored: read_json_tree compares it before and after
    // parsing to tell whether the text was accepted.
    ++errors;
}

// An error like any other for the count, but it also carries its kind and reason as separate
// fields beside the text.
void plan_report::unfit(const std::string& file, int line, int column, const std::string& text,
                        plan_unfit kind, const std::string& reason) {
    messages.push_back({plan_severity::error, file, line, column, text, kind, reason});
    ++errors;
}

void plan_report::warning(const std::string& file, int line, int column, const std::string& text) {
    messages.push_back({plan_severity::warning, file, line, column, text, plan_unfit::none, ""});
}

void plan_report::note(const std::string& file, int line, int column, const std::string& text) {
    messages.push_back({plan_severity::note, file, line, column, text, plan_unfit::none, ""});
}

void plan_report::closing_note(const std::string& file, const std::string& text) {
    plan_message m{plan_severity::note, file, 0, 0, text, plan_unfit::none, ""};
    m.closing = true;
    messages.push_back(m);
}

void plan_report::detail_note(const std::string& file, int line, const std::string& text) {
    // Column 0 sorts the note before messages on the same line that have a column.
    plan_message m{plan_severity::note, file, line, 0, text, plan_unfit::none, ""};
    m.detail = true;
    messages.push_back(m);
}

// Gives "a.csv:12:5", "a.csv:12" or just "a.csv"; a column without a line is left out.
std::string plan_message_place(const plan_message& m) {
    std::string place = m.file;
    if (m.line > 0) {
        place += ':' + std::to_string(m.line);
        if (m.column > 0) place += ':' + std::to_string(m.column);
    }
    return place;
}

std::vector<plan_message> plan_messages_in_order(const plan_report& report) {
    // Files rank by first appearance in the report, not by name, so the file that spoke first is
    // shown first.
    std::vector<std::string> files;
    for (const plan_message& m : report.messages)
        if (std::find(files.begin(), files.end(), m.file) == files.end()) files.push_back(m.file);
    auto file_rank = [&files](const std::string& f) {
        return std::find(files.begin(), files.end(), f) - files.begin();
    };
    std::vector<plan_message> sorted = report.messages;
    // The sort must be stable: messages at the same place keep the order they were reported in.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](const plan_message& a, const plan_message& b) {
                         const auto fa = file_rank(a.file), fb = file_rank(b.file);
                         if (fa != fb) return fa < fb;
                         if (a.closing != b.closing) return b.closing;
                         if (a.line != b.line) return a.line < b.line;
                         return a.column < b.column;
                     });
    return sorted;
}

std::vector<plan_message> plan_messages_summarised(const plan_report& report) {
    const std::vector<plan_message> sorted = plan_messages_in_order(report);
    std::vector<plan_message> out;
    std::vector<bool> taken(sorted.size(), false);
    constexpr std::size_t lines_shown = 3;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        if (taken[i]) continue;
        const plan_message& m = sorted[i];
        std::vector<std::size_t> same;
        if (m.severity == plan_severity::warning && m.line > 0)
            for (std::size_t j = i + 1; j < sorted.size(); ++j)
                if (!taken[j] && sorted[j].severity == plan_severity::warning &&
                    sorted[j].file == m.file && sorted[j].text == m.text && sorted[j].line > 0)
                    same.push_back(j);
        if (same.empty()) {
            out.push_back(m);
            continue;
        }
        same.insert(same.begin(), i);
        std::vector<int> lines;
        for (std::size_t j : same) {
            taken[j] = true;
            // Several warnings on one line list its number once, though each still adds to the
            // total.
            if (std::find(lines.begin(), lines.end(), sorted[j].line) == lines.end())
                lines.push_back(sorted[j].line);
        }
        std::string text = m.text + " on " + std::to_string(same.size()) + " rows: lines ";
        for (std::size_t k = 0; k < lines.size() && k < lines_shown; ++k)
            text += (k == 0 ? "" : ", ") + std::to_string(lines[k]);
        if (lines.size() > lines_shown) text += ", ...";
        plan_message merged = m;
        // The line numbers are now in the text, so the place is cut back to the file alone.
        merged.line = merged.column = 0;
        merged.text = text;
        out.push_back(merged);
    }
    return out;
}

namespace {

// The length of the well-formed UTF-8 character at p (left bytes there), or
// 0 where the bytes are no character: a stray or cut-short sequence, an
// overlong form, a surrogate, beyond U+10FFFF.
std::size_t utf8_length(const unsigned char* p, std::size_t left) {
    // Reads p[0] unchecked, so left must be at least 1.
    const unsigned char c = p[0];
    if (c < 0x80) return 1;
    std::size_t n = 0;
    // Four lead bytes narrow this range: E0 and F0 to shut out overlong forms, ED surrogates, F4
    // anything beyond U+10FFFF. ED A0 80 fails because A0 is above 9F.
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // The length is tested first, so p[1] is not read past the end.
    if (left < n || p[1] < low || p[1] > high) return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (p[k] < 0x80 || p[k] > 0xBF) return 0;
    return n;
}

void escape_bytes(std::string& q, const unsigned char* p, std::size_t n) {
    for (std::size_t k = 0; k < n; ++k) {
        char esc[8];
        std::snprintf(esc, sizeof esc, "\\x%02X", p[k]);
        q += esc;
    }
}

// The text with what a terminal would act on written as \xNN: C0 and C1
// controls, DEL, and bytes that are no UTF-8 character; a quote and a
// backslash after a backslash when the text is quoted; cut after longest
// characters (never inside one) with "...".
std::string shown(const std::string& text, std::size_t longest, bool quoting) {
    std::string q;
    std::size_t count = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i < text.size(); ++count) {
        // Tested only while text remains, so a text of exactly longest characters gets no "...".
        // The count is of characters taken in, not written: an escaped byte is four characters of
        // output but counts once.
        if (count == longest) {
            q += "...";
            break;
        }
        const unsigned char c = p[i];
        const std::size_t n = utf8_length(p + i, text.size() - i);
        if (quoting && (c == '"' || c == '\\')) {
            q += '\\';
            q += static_cast<char>(c);
        } else if (n == 0) {
            // Only one byte is passed over, since the next may start a good character: E2 followed
            // by 41 gives "\xE2A".
            escape_bytes(q, p + i, 1);
            ++i;
            continue;
        } else if (c < 0x20 || c == 0x7F || (c == 0xC2 && p[i + 1] < 0xA0)) {
            // C2 with a second byte below A0 is a C1 control. Reading that byte is in bounds
            // because the branch above has already taken the cut-short sequences.
            escape_bytes(q, p + i, n);
        } else {
            q.append(text, i, n);
        }
        i += n;
    }
    return q;
}

}  // namespace

std::string plan_quoted(const std::string& text) {
    return "\"" + shown(text, 40, true) + "\"";
}

std::string plan_shown(const std::string& text) {
    // Adds no quotes and leaves backslashes single; the caller supplies any marks around it, as
    // the JSON parse error does.
    return shown(text, 40, false);
}

std::string plan_safe_text(const std::string& text) {
    // npos is a count no text reaches, so the whole text is kept.
    return shown(text, std::string::npos, false);
}
