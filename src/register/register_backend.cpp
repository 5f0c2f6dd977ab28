/*
 * Reads single values out of a row, falling back instead of throwing on another kind, and gathers
 * a query's rows.
 */
#include "register/register_backend.h"

std::int64_t register_int(const register_value& v, std::int64_t otherwise) {
    if (const auto* n = std::get_if<std::int64_t>(&v)) return *n;
    // Text is not parsed: a string "12" gives otherwise, not 12.
    return otherwise;
}

std::string register_text(const register_value& v) {
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    if (const auto* b = std::get_if<register_blob>(&v)) return b->bytes;
    if (const auto* n = std::get_if<std::int64_t>(&v)) return std::to_string(*n);
    // NULL reads as empty text; only register_is_null tells the two apart.
    return {};
}

bool register_is_null(const register_value& v) {
    return std::holds_alternative<std::monostate>(v);
}

// Appends without clearing rows, so whatever arrived before a failure stays in it.
register_status register_rows(register_backend& db, const std::string& sql,
                              const std::vector<register_value>& params,
                              std::vector<register_row>& rows, std::string& why) {
    return db.query(
        sql, params,
        [&](const register_row& r) {
            rows.push_back(r);
            return true;
        },
        why);
}
