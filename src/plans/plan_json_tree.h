// A JSON text read into a tree that keeps where every value and key
// stands (line and column, from 1; a line ends in LF, CR LF or CR, and a
// column counts characters, not bytes) and each number exactly as written,
// so a plan's messages can point into the file and its numbers are read
// once, straight to single precision. The parsing is the JSON library's.
#pragma once

#include <string>
#include <vector>

#include "plans/plan_report.h"

struct json_member;

struct json_node {
    enum class kind { null_value, boolean, number, string, object, array };
    kind k = kind::null_value;
    std::string text;  // a number as written, a string's value, "true" or "false"
    int line = 0, column = 0;
    std::vector<json_member> members;  // an object's, in the order written
    std::vector<json_node> items;      // an array's
};

struct json_member {
    std::string key;
    int line = 0, column = 0;
    json_node value;
};

// False, with the error told at its line and column, when the text is no
// JSON, or nests deeper than a plan ever does; with the error told for the
// whole file when it is too large for a plan or holds a NUL byte (no text
// does).
bool read_json_tree(const std::string& text, const std::string& file, json_node& root,
                    plan_report& report);

// The kind as messages name it: "a number", "an object" ...
const char* json_kind_name(json_node::kind k);
