/*
 * Reads CSV text through libcsv one byte at a time, so that the reader can keep the line and field
 * numbers messages need. The library calls on_field as a field ends and on_record as a record
 * ends; both work on one table_reader, which gathers the current record and hands it to the
 * caller's list. csv_line goes the other way for a single record.
 */
#include "plans/plan_csv_table.h"

#include <csv.h>

#include "plans/plan_values.h"

namespace {

struct table_reader {
    std::vector<csv_record>* records;
    csv_record current{0, {}};
    int line = 1;            // line of the byte being fed
    int start_line = 0;      // line where the field being read starts
    bool need_start = true;  // the next byte that is no line end starts a field
};

void on_field(void* s, std::size_t len, void* data) {
    auto* r = static_cast<table_reader*>(data);
    // need_start is still set when an empty field is ended by a line end or the end of the text,
    // as after the comma of "a,". start_line then belongs to the field before, so the current line
    // is taken.
    const int line = r->need_start ? r->line : r->start_line;
    if (r->current.fields.empty()) r->current.line = line;
    r->current.fields.push_back({std::string(static_cast<const char*>(s), s ? len : 0), line,
                                 static_cast<int>(r->current.fields.size()) + 1});
    r->need_start = true;
}

void on_record(int, void* data) {
    auto* r = static_cast<table_reader*>(data);
    bool all_empty = true;
    for (const csv_field& f : r->current.fields) all_empty = all_empty && f.text.empty();
    if (!all_empty) r->records->push_back(std::move(r->current));
    // Puts the moved-from record back to a known state: on_field takes an empty field list as the
    // start of a record.
    r->current = csv_record{0, {}};
    r->need_start = true;
}

bool is_line_end(char c) {
    return c == '\n' || c == '\r';
}

}  // namespace

bool read_csv_table(const std::string& text, const std::string& file,
                    std::vector<csv_record>& records, plan_report& report, const text_kind& kind) {
    records.clear();
    if (const std::string why = text_refusal(text, kind); !why.empty()) {
        report.error(file, 0, 0, why);
        return false;
    }
    std::size_t i = byte_order_mark_size(text);

    csv_parser parser;
    if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI | CSV_APPEND_NULL) != 0) {
        report.error(file, 0, 0, "out of memory");
        return false;
    }
    table_reader reader;
    reader.records = &records;
    bool ok = true;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        // Line ends do not start a field, so blank lines before it do not pull its line number
        // back.
        if (reader.need_start && !is_line_end(c)) {
            reader.start_line = reader.line;
            reader.need_start = false;
        }
        if (csv_parse(&parser, &c, 1, on_field, on_record, &reader) != 1) {
            report.error(file, reader.line, static_cast<int>(reader.current.fields.size()) + 1,
                         csv_error(&parser) == CSV_EPARSE
                             ? "not CSV: a quote out of place (quote a field whole, and write "
                               "a quote inside it as two)"
                             : "cannot read: out of memory");
            ok = false;
            break;
        }
        // Counted after parsing, so the callbacks see the line the byte is on. CR LF counts once,
        // at the LF.
        if (c == '\n' || (c == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
            ++reader.line;
    }
    // Also ends a last record that has no line end, so the callbacks may run once more here.
    if (ok && csv_fini(&parser, on_field, on_record, &reader) != 0) {
        report.error(file, reader.start_line, static_cast<int>(reader.current.fields.size()) + 1,
                     "not CSV: a quoted field is never closed");
        ok = false;
    }
    csv_free(&parser);
    return ok;
}

std::string csv_line(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i != 0) line += ',';
        const std::string& f = fields[i];
        if (f.find_first_of(",\"\r\n") == std::string::npos) {
            line += f;
            continue;
        }
        line += '"';
        for (char c : f) {
            // A quote inside a quoted field is doubled: a"b is written "a""b".
            if (c == '"') line += '"';
            line += c;
        }
        line += '"';
    }
    return line + "\n";
}
