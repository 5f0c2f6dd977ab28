/*
 * Turns JSON text into a tree of json_node values that carry the line and column where they begin.
 * The parser runs in its event mode over an iterator that counts the bytes taken, and the builder
 * works back from that count to find where the token just reported starts. A stack of the open
 * objects and arrays decides where the next node goes. A syntax error or too deep nesting goes
 * into the report and stops the parse, which can leave the root partly filled.
 */
#include "files/plan_json_tree.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <nlohmann/json.hpp>

#include "files/plan_values.h"

namespace {

// An iterator over the text that counts what the parser has taken.
struct counting_iterator {
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    const char* p;
    const char* base;
    // A pointer, because the parser copies the iterator: the copies must all advance the one count
    // that the builder reads.
    std::size_t* taken;

    reference operator*() const { return *p; }
    counting_iterator& operator++() {
        ++p;
        *taken = static_cast<std::size_t>(p - base);
        return *this;
    }
    counting_iterator operator++(int) {
        counting_iterator old = *this;
        ++*this;
        return old;
    }
    bool operator==(const counting_iterator& o) const { return p == o.p; }
    bool operator!=(const counting_iterator& o) const { return p != o.p; }
};

constexpr int deepest = 32;

bool is_number_char(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

class tree_builder : public nlohmann::json_sax<nlohmann::json> {
  public:
    tree_builder(const std::string& text, const std::string& file, json_node& root,
                 plan_report& report)
        : text_(text), file_(file), root_(root), report_(report) {
        // The offset 0 is there even for an empty text, so place() finds a line start at or before
        // any offset.
        line_starts_.push_back(0);
        for (std::size_t i = 0; i < text.size(); ++i)
            if (text[i] == '\n') line_starts_.push_back(i + 1);
    }

    // Bytes taken, counted from the start of text_ with any byte-order mark included, so it can
    // index text_ directly.
    std::size_t taken = 0;
    std::size_t skipped = 0;  // a byte-order mark before the parser's first character

    bool null() override { return value(json_node::kind::null_value, "", 4); }
    bool boolean(bool v) override {
        return value(json_node::kind::boolean, v ? "true" : "false", v ? 4 : 5);
    }
    // The parser's converted number is ignored; number() copies the digits as the file spells
    // them, so no precision is lost here.
    bool number_integer(number_integer_t) override { return number(); }
    bool number_unsigned(number_unsigned_t) override { return number(); }
    bool number_float(number_float_t, const string_t&) override { return number(); }
    bool string(string_t& s) override {
        // The escapes in s are already decoded, so its length does not tell where the string
        // began; string_start() searches the text instead.
        return value(json_node::kind::string, s, 0, string_start());
    }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return open(json_node::kind::object); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(json_node::kind::array); }
    bool end_array() override { return close(); }
    bool key(string_t& k) override {
        json_member m;
        m.key = k;
        place(string_start(), m.line, m.column);
        stack_.back()->members.push_back(std::move(m));
        return true;
    }
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& ex) override {
        int line = 0, column = 0;
        // position counts the characters read after the mark, the last one included: position 5
        // behind a 3-byte mark is offset 7.
        place(skipped + (position > 0 ? position - 1 : 0), line, column);
        std::string what = ex.what();
        // The library's own words, without its prefix and position.
        const std::size_t colon = what.find(": ");
        if (colon != std::string::npos) what = what.substr(colon + 2);
        report_.error(file_, line, column, "not JSON: " + what);
        return false;
    }

  private:
    // Line and column of a byte of the text.
    void place(std::size_t at, int& line, int& column) const {
        const auto next = std::upper_bound(line_starts_.begin(), line_starts_.end(), at);
        line = static_cast<int>(next - line_starts_.begin());
        column = static_cast<int>(at - *(next - 1)) + 1;
    }

    // The opening quote of the string just taken.
    std::size_t string_start() const {
        // The count stands just past the closing quote, so the search starts one byte before that
        // quote. For an empty string this is already the opening quote.
        std::size_t i = taken >= 2 ? taken - 2 : 0;
        while (i > 0) {
            if (text_[i] == '"') {
                // An odd number of backslashes before a quote means it is escaped and lies inside
                // the string; an even number are escaped backslashes, and the quote is the opening
                // one.
                std::size_t slashes = 0;
                while (i > slashes && text_[i - 1 - slashes] == '\\') ++slashes;
                if (slashes % 2 == 0) break;
            }
            --i;
        }
        return i;
    }

    // A number's text: the parser has read one character past it, unless
    // the text ends with it.
    bool number() {
        // In "[12,5]" the count is 4 when 12 is reported, the comma being taken too; stepping back
        // over it gives end 3 and start 1.
        std::size_t end = taken;
        if (end > 0 && end <= text_.size() && !is_number_char(text_[end - 1])) --end;
        std::size_t start = end;
        while (start > 0 && is_number_char(text_[start - 1])) --start;
        return value(json_node::kind::number, text_.substr(start, end - start), 0, start);
    }

    // The words null, true and false pass their length, since the count stands right behind them:
    // a null ending at count 8 starts at offset 4. Strings and numbers pass their start instead.
    bool value(json_node::kind k, const std::string& text, std::size_t length,
               std::size_t start = std::string::npos) {
        json_node n;
        n.k = k;
        n.text = text;
        place(start != std::string::npos ? start : taken - length, n.line, n.column);
        put(std::move(n));
        return true;
    }

    // Where a new node goes: the root, an array's next item, or the value
    // of the member whose key came last.
    json_node* put(json_node&& n) {
        if (stack_.empty()) {
            root_ = std::move(n);
            return &root_;
        }
        // The pointers on the stack stay good because only the innermost open node gets new items
        // or members; a list never grows while one of its own elements is still open.
        json_node* parent = stack_.back();
        if (parent->k == json_node::kind::array) {
            parent->items.push_back(std::move(n));
            return &parent->items.back();
        }
        parent->members.back().value = std::move(n);
        return &parent->members.back().value;
    }

    bool open(json_node::kind k) {
        // Checked before the node is made, so 32 levels may be open and the 33rd bracket is
        // refused, at its own position.
        if (static_cast<int>(stack_.size()) >= deepest) {
            int line = 0, column = 0;
            place(taken - 1, line, column);
            report_.error(file_, line, column, "nested deeper than a channel plan ever is");
            return false;
        }
        json_node n;
        n.k = k;
        place(taken - 1, n.line, n.column);
        // The node goes into the tree while still empty and is filled in place, which is why
        // close() only has to pop it.
        stack_.push_back(put(std::move(n)));
        return true;
    }

    bool close() {
        stack_.pop_back();
        return true;
    }

    // The text, file name, root and report are held by reference and must outlive the builder.
    const std::string& text_;
    const std::string& file_;
    json_node& root_;
    plan_report& report_;
    std::vector<json_node*> stack_;
    std::vector<std::size_t> line_starts_;
};

}  // namespace

bool read_json_tree(const std::string& text, const std::string& file, json_node& root,
                    plan_report& report) {
    // The report may already hold errors from earlier work; only those added from here on make
    // this read fail.
    const int errors = report.errors;
    std::size_t skip = byte_order_mark_size(text);
    tree_builder builder(text, file, root, report);
    builder.taken = skip;
    builder.skipped = skip;
    // Reading starts behind the mark, but the base is the start of the whole text, so that counts
    // and line starts use the same offsets.
    counting_iterator first{text.data() + skip, text.data(), &builder.taken};
    counting_iterator last{text.data() + text.size(), text.data(), &builder.taken};
    const bool ok = nlohmann::json::sax_parse(first, last, &builder);
    if (!ok && report.errors == errors) report.error(file, 0, 0, "not JSON");
    return ok && report.errors == errors;
}

const char* json_kind_name(json_node::kind k) {
    switch (k) {
        case json_node::kind::null_value:
            return "null";
        case json_node::kind::boolean:
            return "true or false";
        case json_node::kind::number:
            return "a number";
        case json_node::kind::string:
            return "a string";
        case json_node::kind::object:
            return "an object";
        case json_node::kind::array:
            return "an array";
    }
    return "a value";
}
