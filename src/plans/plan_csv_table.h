// A CSV file read into records of fields, each field with the line it
// starts on and its column (the field's number in its record, from 1). The
// parsing is the CSV library's (quoted fields, commas and line ends inside
// quotes; lines end in LF, CR LF or CR); a UTF-8 byte-order mark is
// skipped, and records whose fields are all empty (blank lines, a
// spreadsheet's ",,,,") are left out.
#pragma once

#include <string>
#include <vector>

#include "plans/plan_report.h"
#include "plans/plan_values.h"

struct csv_field {
    std::string text;
    int line;
    int column;
};

struct csv_record {
    int line;
    std::vector<csv_field> fields;
};

// False, with the error told, when the text is no CSV at all (binary data,
// a quote out of place, an unclosed quote, too large); kind says what the
// file is meant to be (a channel plan, a units file) in those messages.
bool read_csv_table(const std::string& text, const std::string& file,
                    std::vector<csv_record>& records, plan_report& report,
                    const text_kind& kind = plan_text);

// The fields of one record joined into a CSV line (no quoting needed for
// the plan's own values; a field with a comma, quote or line end is quoted).
std::string csv_line(const std::vector<std::string>& fields);
