// What reading a channel plan found: errors, warnings and notes, each at a
// file, line and column, in the order they were found. Nothing is printed
// here; the command line prints them the way compilers do.
#pragma once

#include <string>
#include <vector>

enum class plan_severity { error, warning, note };

// What makes an error a row the radio cannot take at all, as opposed to a
// fault of the file's writing: an import told to leave such rows out
// skips them and says why in the reason.
enum class plan_unfit { none, band, grid, duplex_off, tone };

struct plan_message {
    plan_severity severity;
    std::string file;
    int line;    // 1.., 0 for the file as a whole
    int column;  // 1.., 0 for the whole line
    std::string text;
    plan_unfit unfit = plan_unfit::none;
    std::string reason;    // an unfit error's short reason ("146.9600 MHz is outside ...")
    bool closing = false;  // told after every other message of its file (a summary)
    bool detail = false;   // told only when more is asked for (-v)
};

struct plan_report {
    std::vector<plan_message> messages;
    int errors = 0;

    void error(const std::string& file, int line, int column, const std::string& text);
    // An error that marks a row the radio cannot take, with its kind and reason.
    void unfit(const std::string& file, int line, int column, const std::string& text,
               plan_unfit kind, const std::string& reason);
    void warning(const std::string& file, int line, int column, const std::string& text);
    void note(const std::string& file, int line, int column, const std::string& text);
    // A note told after the file's other messages.
    void closing_note(const std::string& file, const std::string& text);
    // A note told only when more is asked for.
    void detail_note(const std::string& file, int line, const std::string& text);
};

// "plan.csv:7:3", "plan.csv:7" or "plan.csv".
std::string plan_message_place(const plan_message& m);

// The messages sorted by file (in order of first mention), line and column;
// messages at the same place keep the order they were found in.
std::vector<plan_message> plan_messages_in_order(const plan_report& report);

// The messages in order, with the same warning text of one file on
// several lines told once, at the file, with its count and first lines:
// "rToneFreq 141.3 moved to 141.4 on 29 rows: lines 2, 3, 5, ...". Errors
// and notes are never merged.
std::vector<plan_message> plan_messages_summarised(const plan_report& report);

// A cell's text as a message quotes it: in double quotes, control
// characters (C0, DEL and C1) and bytes that are no UTF-8 character
// written as \xNN, cut after 40 characters (never inside one).
std::string plan_quoted(const std::string& text);
// The same without the quotes (a name in a list).
std::string plan_shown(const std::string& text);
// Any text with bytes from a file in it, whole, with nothing in it a
// terminal would act on.
std::string plan_safe_text(const std::string& text);
