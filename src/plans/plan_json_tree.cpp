#include "plans/plan_json_tree.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string_view>

#include "plans/plan_values.h"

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

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The length of the JSON number at the start of v as the parser reads one
// (it stops at the first character that cannot go on), or 0 where the
// parser would find no number at all.
std::size_t json_number_length(std::string_view v) {
    std::size_t i = 0;
    auto digits = [&] {
        const std::size_t first = i;
        while (i < v.size() && is_digit(v[i])) ++i;
        return i - first;
    };
    if (i < v.size() && v[i] == '-') ++i;
    if (i < v.size() && v[i] == '0')
        ++i;
    else if (digits() == 0)
        return 0;
    if (i < v.size() && v[i] == '.') {
        ++i;
        if (digits() == 0) return 0;
    }
    if (i < v.size() && (v[i] == 'e' || v[i] == 'E')) {
        ++i;
        if (i < v.size() && (v[i] == '+' || v[i] == '-')) ++i;
        if (digits() == 0) return 0;
    }
    return i;
}

// The JSON library stops at a number too large for a double (1e400, a
// long run of digits) with words of its own, and never reads on. The
// parser is given a copy where each such number is a stand-in of the same
// length, a 0 and blanks, so every place stays where it is and every later
// mistake is still found; the number's own text is taken from the plan.
// Empty when the plan holds no such number. Strings are passed over; a
// number counts only where a value may start, as the parser sees one.
std::string with_stand_ins(const std::string& text, std::size_t from) {
    std::string copy;
    bool value_may_start = true;
    for (std::size_t i = from; i < text.size();) {
        const char c = text[i];
        if (c == '"') {
            for (++i; i < text.size() && text[i] != '"'; i += text[i] == '\\' ? 2 : 1) {
            }
            ++i;
            value_may_start = false;
            continue;
        }
        if (value_may_start && (c == '-' || is_digit(c))) {
            const std::size_t n = json_number_length(std::string_view(text).substr(i));
            if (n == 0) break;  // the parser stops here
            double v = 0.0;
            if (read_double_value(text.substr(i, n), v) == number_read::too_large) {
                if (copy.empty()) copy = text;
                copy.replace(i, n, "0" + std::string(n - 1, ' '));
            }
            i += n;
            value_may_start = false;
            continue;
        }
        value_may_start = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ':' || c == ',' ||
                          c == '[' || c == '{';
        ++i;
    }
    return copy;
}

class tree_builder : public nlohmann::json_sax<nlohmann::json> {
  public:
    // text is the plan, parsed what the parser reads (the plan, or its copy
    // with stand-ins); skip the byte-order mark before both.
    tree_builder(const std::string& text, const std::string& parsed, std::size_t skip,
                 const std::string& file, json_node& root, plan_report& report)
        : taken(skip),
          skipped(skip),
          text_(text),
          parsed_(parsed),
          file_(file),
          root_(root),
          report_(report),
          counted_at_(skip) {
        // A line ends in LF, CR LF or CR alone; a column counts characters,
        // so each line start keeps how many came before it.
        line_starts_.push_back(skip);
        line_chars_.push_back(0);
        std::size_t chars = 0;
        for (std::size_t i = skip; i < text.size(); ++i) {
            if (!is_continuation(text[i])) ++chars;
            if (text[i] == '\n' ||
                (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
                line_starts_.push_back(i + 1);
                line_chars_.push_back(chars);
            }
        }
    }

    std::size_t taken = 0;
    std::size_t skipped = 0;  // a byte-order mark before the parser's first character

    bool null() override { return value(json_node::kind::null_value, "", 4); }
    bool boolean(bool v) override {
        return value(json_node::kind::boolean, v ? "true" : "false", v ? 4 : 5);
    }
    bool number_integer(number_integer_t) override { return number(); }
    bool number_unsigned(number_unsigned_t) override { return number(); }
    bool number_float(number_float_t, const string_t&) override { return number(); }
    bool string(string_t& s) override {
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
        place(skipped + (position > 0 ? position - 1 : 0), line, column);
        std::string what = ex.what();
        // The library's own words, without its prefix and position.
        const std::size_t colon = what.find(": ");
        if (colon != std::string::npos) what = what.substr(colon + 2);
        // The text it quotes last may be anything the plan holds, and long.
        const std::string last_read = "; last read: '";
        const std::size_t quoted = what.find(last_read);
        if (quoted != std::string::npos && what.back() == '\'') {
            const std::size_t from = quoted + last_read.size();
            what = plan_safe_text(what.substr(0, from)) +
                   plan_shown(what.substr(from, what.size() - 1 - from)) + "'";
        } else {
            what = plan_safe_text(what);
        }
        report_.error(file_, line, column, "not JSON: " + what);
        return false;
    }

  private:
    static bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

    // The characters of the text before byte at, counted on from the last
    // place asked for: the places come in the order of the text, but for
    // short steps back to the start of a value or key.
    std::size_t chars_before(std::size_t at) {
        for (; counted_at_ < at; ++counted_at_)
            counted_ += is_continuation(text_[counted_at_]) ? 0 : 1;
        for (; counted_at_ > at; --counted_at_)
            counted_ -= is_continuation(text_[counted_at_ - 1]) ? 0 : 1;
        return counted_;
    }

    // Line and column (in characters) of a byte of the text.
    void place(std::size_t at, int& line, int& column) {
        at = std::clamp(at, skipped, text_.size());
        const auto next = std::upper_bound(line_starts_.begin(), line_starts_.end(), at);
        const std::size_t k = static_cast<std::size_t>(next - line_starts_.begin());
        line = static_cast<int>(k);
        column = static_cast<int>(chars_before(at) - line_chars_[k - 1]) + 1;
    }

    // The opening quote of the string just taken.
    std::size_t string_start() const {
        std::size_t i = taken >= 2 ? taken - 2 : 0;
        while (i > 0) {
            if (text_[i] == '"') {
                std::size_t slashes = 0;
                while (i > slashes && text_[i - 1 - slashes] == '\\') ++slashes;
                if (slashes % 2 == 0) break;
            }
            --i;
        }
        return i;
    }

    // A number's text: the parser has read one character past it, unless
    // the text ends with it; what it read may be a stand-in, so the text
    // is the plan's own from where the number starts.
    bool number() {
        std::size_t end = taken;
        if (end > 0 && end <= parsed_.size() && !is_number_char(parsed_[end - 1])) --end;
        std::size_t start = end;
        while (start > 0 && is_number_char(parsed_[start - 1])) --start;
        std::size_t stop = start;
        while (stop < text_.size() && is_number_char(text_[stop])) ++stop;
        return value(json_node::kind::number, text_.substr(start, stop - start), 0, start);
    }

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
        json_node* parent = stack_.back();
        if (parent->k == json_node::kind::array) {
            parent->items.push_back(std::move(n));
            return &parent->items.back();
        }
        parent->members.back().value = std::move(n);
        return &parent->members.back().value;
    }

    bool open(json_node::kind k) {
        if (static_cast<int>(stack_.size()) >= deepest) {
            int line = 0, column = 0;
            place(taken - 1, line, column);
            report_.error(file_, line, column, "nested deeper than a channel plan ever is");
            return false;
        }
        json_node n;
        n.k = k;
        place(taken - 1, n.line, n.column);
        stack_.push_back(put(std::move(n)));
        return true;
    }

    bool close() {
        stack_.pop_back();
        return true;
    }

    const std::string& text_;
    const std::string& parsed_;
    const std::string& file_;
    json_node& root_;
    plan_report& report_;
    std::vector<json_node*> stack_;
    std::vector<std::size_t> line_starts_;
    std::vector<std::size_t> line_chars_;  // characters before each line start
    std::size_t counted_at_;
    std::size_t counted_ = 0;
};

}  // namespace

bool read_json_tree(const std::string& text, const std::string& file, json_node& root,
                    plan_report& report) {
    const int errors = report.errors;
    if (const std::string why = text_refusal(text, plan_text); !why.empty()) {
        report.error(file, 0, 0, why);
        return false;
    }
    const std::size_t skip = byte_order_mark_size(text);
    const std::string stood_in = with_stand_ins(text, skip);
    const std::string& parsed = stood_in.empty() ? text : stood_in;
    tree_builder builder(text, parsed, skip, file, root, report);
    counting_iterator first{parsed.data() + skip, parsed.data(), &builder.taken};
    counting_iterator last{parsed.data() + parsed.size(), parsed.data(), &builder.taken};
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
