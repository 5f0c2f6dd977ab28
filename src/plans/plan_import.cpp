/*
 * Takes plan text in one of several formats to a personality and a data image. The format is
 * chosen first, then the matching reader fills one plan_source, to which a systems CSV may add its
 * repeaters, and plan_apply turns that into the result. Messages from these steps gather in one
 * report, and success is judged by whether its error count has grown.
 */
#include "plans/plan_import.h"

#include <cctype>

#include "encoding/personality.h"
#include "plans/clone_csv.h"
#include "plans/plan_build.h"
#include "plans/plan_csv.h"
#include "plans/plan_json.h"
#include "plans/plan_json_tree.h"
#include "plans/plan_values.h"

namespace {

// Reads up to the first comma or line end, dropping quotes and spaces and lowering letters, so a
// header starting "Location", gives location.
std::string first_field(const std::string& text) {
    std::size_t i = byte_order_mark_size(text);
    std::string f;
    for (; i < text.size() && text[i] != ',' && text[i] != '\n' && text[i] != '\r'; ++i)
        if (text[i] != '"' && text[i] != ' ') f += static_cast<char>(std::tolower(text[i]));
    return f;
}

// A systems CSV given where the channel plan belongs.
bool is_systems_header(const csv_record& header) {
    bool system = false, repeater = false, channel = false;
    for (const csv_field& f : header.fields) {
        system = system || f.text == "system";
        repeater = repeater || f.text == "repeater";
        channel = channel || f.text == "channel";
    }
    // "system" alone proves nothing, since a channel plan has that column too; it has
    // home_repeater but no plain repeater.
    return system && repeater && !channel;
}

bool read_csv_plan(const plan_input& in, plan_format format, plan_source& plan,
                   plan_report& report) {
    std::vector<csv_record> records;
    if (!read_csv_table(in.text, in.file, records, report)) return false;
    if (records.empty()) {
        report.error(in.file, 0, 0, "empty: a channel plan starts with its header line");
        return false;
    }
    // Tested before the header check below, which is meant for the plan's own column names.
    if (format == plan_format::clone) {
        read_clone_csv(records, in.file, plan, report);
        return true;
    }
    if (is_systems_header(records[0])) {
        report.error(in.file, records[0].line, 1,
                     "this is a systems CSV: give it with --systems, and the channel plan as the "
                     "plan");
        return false;
    }
    read_plan_csv(records, in.file, plan, report);
    return true;
}

}  // namespace

plan_format detect_plan_format(const std::string& text) {
    std::size_t i = byte_order_mark_size(text);
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i < text.size() && (text[i] == '{' || text[i] == '[')) return plan_format::json;
    return first_field(text) == "location" ? plan_format::clone : plan_format::csv;
}

bool plan_import(const plan_input& in, plan_report& report, personality& p, plan_output* out) {
    // The report may already hold errors, so only those added from here on decide the result.
    const int errors = report.errors;
    const plan_format format =
        in.format == plan_format::detect ? detect_plan_format(in.text) : in.format;
    const bool with_systems = in.with_systems && format != plan_format::json;
    plan_source plan;
    plan.file = in.file;
    // A JSON plan holds its own systems, so messages about them name the plan's file.
    plan.systems_file = with_systems ? in.systems_file : in.file;
    plan.nearest = in.nearest;
    plan.skip_unfit = in.skip_unfit && format == plan_format::clone;
    bool readable = true;
    if (format == plan_format::json) {
        json_node root;
        readable = read_json_tree(in.text, in.file, root, report);
        if (readable) read_plan_json(root, in.file, plan, report);
    } else {
        readable = read_csv_plan(in, format, plan, report);
        // Read even when the plan itself was unreadable, so the faults of both files are told in
        // one run.
        if (with_systems) {
            std::vector<csv_record> records;
            if (read_csv_table(in.systems_text, in.systems_file, records, report))
                read_systems_csv(records, in.systems_file, plan, report);
            else
                readable = false;
        }
    }
    unsigned char image[e2_size];
    // Skipped when a file could not be read, which leaves p as it was. Errors in single values do
    // not stop it, so p may be changed although the import fails. The local image takes the bytes
    // when the caller wants none.
    if (readable) plan_apply(plan, report, p, out != nullptr ? out->image : image);
    if (out != nullptr) out->had_settings = plan.radio.given;
    return report.errors == errors;
}
