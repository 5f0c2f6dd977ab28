// `qor history [UNIT...] [--fleet NAME] [--since DATE] [--json]`: what the
// shop register holds of the radios, newest first, as a table or as JSON
// lines.
#include <CLI/CLI.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/cli_io.h"
#include "register/register_time.h"
#include "register/shop_register.h"

namespace {

// The digits of a hash the table shows; `qor image` takes them.
constexpr std::size_t short_hash = 12;

struct history_options {
    const CLI::App* command = nullptr;
    std::vector<std::string> units;
    std::string fleet;
    std::string since;
    bool json = false;
};

constexpr const char* table_header =
    "TIME                 JOB  COMMAND  PHASE   PORT          FLEET       UNIT        RESULT"
    "             IMAGE         ADDRESS\n";

std::string address_text(int address) {
    return address >= 0 ? text_format("0x%04X", static_cast<unsigned>(address)) : std::string();
}

// A column of the table: the text, then spaces to its width and one more
// (a longer text pushes the rest along).
void column(std::string& line, const std::string& text, std::size_t width) {
    line += text.empty() ? "-" : text;
    const std::size_t used = text.empty() ? 1 : text.size();
    line.append(used < width ? width - used + 1 : 1, ' ');
}

// The lines of the history, each made in a buffer kept from the line
// before: a history of many thousands of lines spends its time here, so
// nothing in it is made anew for every line.
class history_lines {
  public:
    history_lines() {
        // Every key first, then where each value is: the object holds
        // them in one vector, which no longer moves once all are in.
        for (const auto& [key, value] : slots_) json_[key] = nullptr;
        for (auto& [key, value] : slots_) value = &json_[key];
    }

    // The table's line: written by hand rather than through printf.
    const std::string& table_line(const history_entry& e) {
        line_.clear();
        // The local date and time to the second.
        register_time_text(e.time_ms, time_);
        line_.append(time_, 0, 19);
        line_[10] = ' ';
        const std::string job = std::to_string(e.job);
        line_.append(job.size() < 6 ? 6 - job.size() : 1, ' ');
        line_ += job;
        line_ += "  ";
        column(line_, e.command, 8);
        column(line_, e.phase, 7);
        column(line_, e.port, 13);
        column(line_, e.fleet, 11);
        column(line_, e.unit, 11);
        column(line_, e.result, 18);
        const std::string& image = e.image_sha256();
        image_.assign(image, 0, short_hash);
        column(line_, image_, 13);
        if (e.address >= 0) line_ += address_text(e.address);
        while (!line_.empty() && line_.back() == ' ') line_.pop_back();
        line_ += '\n';
        return line_;
    }

    // The JSON line: one object whose values are put in place row by row,
    // its text made by nlohmann into the kept buffer.
    const std::string& json_line(const history_entry& e) {
        register_time_text(e.time_ms, time_);
        text(slot(field::time), time_);
        *slot(field::job) = e.job;
        text(slot(field::command), e.command);
        text(slot(field::phase), e.phase);
        text(slot(field::port), e.port);
        text(slot(field::device), e.device);
        text_or_null(slot(field::fleet), e.fleet);
        text_or_null(slot(field::unit), e.unit);
        text(slot(field::result), e.result);
        text_or_null(slot(field::image_sha256), e.image_sha256());
        text_or_null(slot(field::before_sha256), e.before_sha256);
        text_or_null(slot(field::after_sha256), e.after_sha256);
        *slot(field::duration_s) = static_cast<double>(e.duration_ms) / 1000.0;
        text_or_null(slot(field::address), e.address >= 0 ? address_text(e.address) : std::string());
        line_.clear();
        // Names come from the user and need not be UTF-8.
        nlohmann::detail::serializer<nlohmann::ordered_json> dump(
            nlohmann::detail::output_adapter<char>(line_), ' ',
            nlohmann::ordered_json::error_handler_t::replace);
        dump.dump(json_, false, false, 0);
        line_ += '\n';
        return line_;
    }

  private:
    // The keys of a JSON line, in its order.
    enum class field { time, job, command, phase, port, device, fleet, unit, result,
                       image_sha256, before_sha256, after_sha256, duration_s, address };
    static constexpr std::size_t fields = 14;

    nlohmann::ordered_json* slot(field f) { return slots_[static_cast<std::size_t>(f)].second; }

    // A text value, its string kept from the line before.
    static void text(nlohmann::ordered_json* v, const std::string& t) {
        if (v->is_string())
            v->get_ref<std::string&>().assign(t);
        else
            *v = t;
    }
    static void text_or_null(nlohmann::ordered_json* v, const std::string& t) {
        if (t.empty())
            *v = nullptr;
        else
            text(v, t);
    }

    std::pair<const char*, nlohmann::ordered_json*> slots_[fields] = {
        {"time", nullptr},          {"job", nullptr},           {"command", nullptr},
        {"phase", nullptr},         {"port", nullptr},          {"device", nullptr},
        {"fleet", nullptr},         {"unit", nullptr},          {"result", nullptr},
        {"image_sha256", nullptr},  {"before_sha256", nullptr}, {"after_sha256", nullptr},
        {"duration_s", nullptr},    {"address", nullptr},
    };
    nlohmann::ordered_json json_ = nlohmann::ordered_json::object();
    std::string line_, time_, image_;
};

int run_history(const history_options& o) {
    history_filter filter;
    filter.units = o.units;
    filter.fleet = o.fleet;
    std::string why;
    if (!o.since.empty() && !register_parse_time(o.since, filter.since_ms, why)) {
        cli_error("--since", why);
        return cli_trouble;
    }
    cli_output out("", "-", "the history");
    if (cli_check_files({}, {&out}) != cli_ok) return cli_trouble;
    std::unique_ptr<shop_register> reg;
    if (cli_open_register(*o.command, register_access::read, reg) != cli_ok) return cli_trouble;
    cli_register_lines lines(out);
    history_lines made;
    std::size_t shown = 0;
    const register_status st = reg->history(
        filter,
        [&](const history_entry& e) {
            if (shown++ == 0 && !o.json && !lines.add(table_header)) return false;
            return lines.add(o.json ? made.json_line(e) : made.table_line(e));
        },
        why);
    if (st == register_status::ok && shown == 0)
        cli_note(reg->name(), "no operations recorded that match");
    return lines.end(st, reg->name(), why);
}

}  // namespace

void setup_history_command(CLI::App& sub, int& status) {
    auto o = std::make_shared<history_options>();
    o->command = &sub;
    sub.add_option("UNIT", o->units, "only these units (their names, as in the units file)")
        ->type_name("");
    sub.add_option("--fleet", o->fleet, "only the units of this fleet or customer")
        ->type_name("NAME");
    sub.add_option("--since", o->since,
                   "only operations from this local time on: YYYY-MM-DD or YYYY-MM-DDTHH:MM[:SS]")
        ->type_name("DATE");
    sub.add_flag("--json", o->json, "JSON lines on standard output instead of the table");
    sub.footer(
        "One operation a line, newest first: its time, job, command, phase (backup,\n"
        "write, verify, read), port, fleet, unit, result (the log's words), the first\n"
        "12 hex digits of the image written or read, and the first differing address.\n"
        "With --json, one object a line: time, job, command, phase, port, device,\n"
        "fleet, unit, result, image_sha256, before_sha256, after_sha256, duration_s,\n"
        "address. A register that is not there yet is trouble (2); nothing is made.");
    cli_example(sub, "qor history CAB-7 --since 2024-05-01");
    sub.callback([o, &status] { status = run_history(*o); });
}
