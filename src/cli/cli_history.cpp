// `qor history [UNIT...] [--fleet NAME] [--since DATE] [--json]`: what the
// shop register holds of the radios, newest first, as a table or as JSON
// lines.
#include <CLI/CLI.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>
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

// The keys of a JSON line, in its order.
constexpr const char* json_keys[] = {
    "time", "job",    "command",      "phase",         "port",         "device",     "fleet",
    "unit", "result", "image_sha256", "before_sha256", "after_sha256", "duration_s", "address",
};

// Where each is in json_keys.
enum json_field : std::size_t {
    f_time,
    f_job,
    f_command,
    f_phase,
    f_port,
    f_device,
    f_fleet,
    f_unit,
    f_result,
    f_image,
    f_before,
    f_after,
    f_duration,
    f_address,
};

using json_serializer = nlohmann::detail::serializer<nlohmann::ordered_json>;

// The JSON text nlohmann makes of a value. Names come from the user and
// need not be UTF-8.
std::string json_text(const nlohmann::ordered_json& value) {
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// The lines of the history, each made in a buffer kept from the line
// before: a history of many thousands of lines spends its time here, so
// nothing in it is made anew for every line that was made for one before.
class history_lines {
  public:
    history_lines(const history_lines&) = delete;
    history_lines& operator=(const history_lines&) = delete;
    history_lines() {
        texts_.reserve(kept_texts);
        for (const char* key : json_keys)
            keys_.push_back((keys_.empty() ? "{" : ",") + json_text(key) + ":");
    }

    // The table's line: written by hand rather than through printf.
    const std::string& table_line(const history_entry& e) {
        line_.clear();
        // The local date and time to the second.
        std::string& time = time_.get_ref<std::string&>();
        register_time_text(e.time_ms, time);
        line_.append(time, 0, 19);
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

    // The JSON line: the object nlohmann makes of the fields in their order,
    // made by nlohmann's serializer straight into the kept buffer. A value's
    // text is made once and then taken from memory: the same commands,
    // ports, units and images come back line after line, most often the
    // same as in the line before.
    const std::string& json_line(const history_entry& e) {
        // A register of very many different texts keeps a bounded few,
        // forgotten between lines only.
        if (texts_.size() + std::size(json_keys) > kept_texts) forget_texts();
        line_.clear();
        line_ += keys_[f_time];
        register_time_text(e.time_ms, time_.get_ref<std::string&>());
        serializer_.dump(time_, false, false, 0);
        put_number(f_job, e.job, [&] { return nlohmann::ordered_json(e.job); });
        const std::pair<json_field, const std::string*> texts[] = {
            {f_command, &e.command}, {f_phase, &e.phase},          {f_port, &e.port},
            {f_device, &e.device},   {f_fleet, &e.fleet},          {f_unit, &e.unit},
            {f_result, &e.result},   {f_image, &e.image_sha256()},
        };
        for (const auto& [field, text] : texts) put_text(field, *text);
        // The image is the one after the phase, or else the one before:
        // the same text as the line has already.
        for (const auto& [field, sha] :
             {std::pair{f_before, &e.before_sha256}, std::pair{f_after, &e.after_sha256}}) {
            if (!sha->empty() && *sha == e.image_sha256()) {
                line_ += keys_[field];
                line_ += texts_of_[f_image]->second;
            } else {
                put_text(field, *sha);
            }
        }
        put_number(f_duration, e.duration_ms, [&] {
            return nlohmann::ordered_json(static_cast<double>(e.duration_ms) / 1000.0);
        });
        put_number(f_address, e.address, [&] {
            return e.address >= 0 ? nlohmann::ordered_json(address_text(e.address))
                                  : nlohmann::ordered_json(nullptr);
        });
        line_ += "}\n";
        return line_;
    }

  private:
    // A text and its JSON text.
    using made_text = std::pair<const std::string, std::string>;

    // A number a field held in the line before, and its JSON text.
    struct last_number {
        bool made = false;
        std::int64_t number = 0;
        std::string json;
    };

    // The JSON text of value at the end of the line, and in json.
    void put_json(const nlohmann::ordered_json& value, std::string& json) {
        const std::size_t at = line_.size();
        serializer_.dump(value, false, false, 0);
        json.assign(line_, at);
    }

    template <typename make_json>
    void put_number(json_field field, std::int64_t n, const make_json& make) {
        last_number& last = numbers_[field];
        line_ += keys_[field];
        if (last.made && last.number == n) {
            line_ += last.json;
            return;
        }
        put_json(make(), last.json);
        last.number = n;
        last.made = true;
    }

    // A text value; null when empty, but for the command, phase, port,
    // device and result, which are always texts.
    void put_text(json_field field, const std::string& t) {
        const made_text*& last = texts_of_[field];
        line_ += keys_[field];
        if (!last || last->first != t) {
            const bool text_always = field <= f_device || field == f_result;
            if (t.empty() && !text_always) {
                last = &null_;
            } else {
                auto made = texts_.find(t);
                if (made == texts_.end()) made = texts_.emplace(t, json_text(t)).first;
                last = &*made;
            }
        }
        line_ += last->second;
    }

    void forget_texts() {
        texts_.clear();
        for (const made_text*& last : texts_of_) last = nullptr;
    }

    static constexpr std::size_t kept_texts = 4096;

    std::vector<std::string> keys_;  // "{\"time\":", ",\"job\":", ...
    const made_text null_{std::string(), json_text(nullptr)};
    // The texts made, and which of them each field held in the line before.
    std::unordered_map<std::string, std::string> texts_;
    const made_text* texts_of_[std::size(json_keys)] = {};
    last_number numbers_[std::size(json_keys)];
    std::string line_;
    std::string image_;
    nlohmann::ordered_json time_ = std::string();
    // Names come from the user and need not be UTF-8.
    json_serializer serializer_{nlohmann::detail::output_adapter<char>(line_), ' ',
                                nlohmann::ordered_json::error_handler_t::replace};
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
