// `qor register check` and `qor register export`, and the opening of the
// register that every command of the register shares.
#include <CLI/CLI.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "cli/cli.h"
#include "cli/cli_io.h"
#include "register/register_place.h"
#include "register/register_postgres.h"
#include "register/shop_register.h"

namespace {

// How much output is gathered before it is written.
constexpr std::size_t output_chunk = 1 << 16;

struct register_check_options {
    const CLI::App* command = nullptr;
};

struct register_export_options {
    const CLI::App* command = nullptr;
    bool json = false;
};

int run_register_check(const register_check_options& o) {
    std::unique_ptr<shop_register> reg;
    if (cli_open_register(*o.command, register_access::read, reg) != cli_ok) return cli_trouble;
    cli_output out("", "-", "the check");
    if (cli_check_files({}, {&out}) != cli_ok) return cli_trouble;
    std::vector<std::string> problems;
    shop_register::counts c;
    std::string why;
    if (reg->check(problems, why) != register_status::ok ||
        reg->count(c, why) != register_status::ok) {
        cli_error(reg->name(), "cannot be checked: " + why);
        return cli_trouble;
    }
    for (const std::string& p : problems) cli_error(reg->name(), p);
    const std::string line =
        problems.empty()
            ? text_format("%s: ok, %lld images, %lld units, %lld jobs, %lld operations\n",
                          reg->name().c_str(), static_cast<long long>(c.images),
                          static_cast<long long>(c.units), static_cast<long long>(c.jobs),
                          static_cast<long long>(c.operations))
            : text_format("%s: bad, %zu problems\n", reg->name().c_str(), problems.size());
    if (out.write(line) != cli_ok) return cli_trouble;
    return problems.empty() ? cli_ok : cli_negative;
}

// A value as JSON: bytes as lower-case hex, the way hashes are written.
nlohmann::ordered_json json_value(const register_value& v) {
    if (const auto* n = std::get_if<std::int64_t>(&v)) return *n;
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    if (const auto* b = std::get_if<register_blob>(&v)) {
        static constexpr char hex[] = "0123456789abcdef";
        std::string text;
        text.reserve(b->bytes.size() * 2);
        for (const char ch : b->bytes) {
            const auto u = static_cast<unsigned char>(ch);
            text += hex[u >> 4];
            text += hex[u & 15];
        }
        return text;
    }
    return nullptr;
}

int run_register_export(const register_export_options& o) {
    std::unique_ptr<shop_register> reg;
    if (cli_open_register(*o.command, register_access::read, reg) != cli_ok) return cli_trouble;
    cli_output out("", "-", "the export");
    if (cli_check_files({}, {&out}) != cli_ok) return cli_trouble;
    cli_register_lines lines(out);
    std::string why;
    const register_status st = reg->export_all(
        [&](const std::string& table, const std::vector<std::string>& columns,
            const register_row& row) {
            nlohmann::ordered_json j;
            j["table"] = table;
            for (std::size_t i = 0; i < columns.size() && i < row.size(); ++i)
                j[columns[i]] = json_value(row[i]);
            // Names come from the user and need not be UTF-8.
            return lines.add(
                j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n");
        },
        why);
    return lines.end(st, reg->name(), why);
}

}  // namespace

bool cli_register_lines::add(const std::string& line) {
    text_ += line;
    if (written_ && text_.size() >= output_chunk) {
        written_ = out_.write(text_) == cli_ok;
        text_.clear();
    }
    return written_;
}

int cli_register_lines::end(register_status st, const std::string& register_name,
                            const std::string& why) {
    if (!written_) return cli_trouble;
    if (st != register_status::ok) {
        cli_error(register_name, "cannot be read: " + why);
        return cli_trouble;
    }
    return out_.write(text_);
}

int cli_open_register(const CLI::App& sub, register_access access,
                      std::unique_ptr<shop_register>& reg) {
    reg.reset();
    register_place place;
    if (!cli_find_register(sub, place)) return cli_trouble;
    if (place.off) {
        if (access == register_access::record) return cli_ok;
        cli_error(sub.get_name(), "--no-register: this command reads the shop register");
        return cli_trouble;
    }
    std::string why;
    const register_status st = shop_register::open(place.path, access, reg, why);
    if (st == register_status::ok) return cli_ok;
    const char* way_out = access == register_access::record
                              ? "; run with --no-register to go on without recording"
                              : "; name another with --register FILE";
    cli_error(register_place_shown(place.path), why + way_out);
    return cli_trouble;
}

void setup_register_command(CLI::App& sub, int& status) {
    sub.require_subcommand(1);
    CLI::App* check = sub.add_subcommand(
        "check", "the database's own check, every image's SHA-256, every operation's images");
    check->set_help_flag("-h,--help", "print this help and end");
    auto check_options = std::make_shared<register_check_options>();
    check_options->command = check;
    check->footer(
        "One line on standard output, the problems on standard error:\n"
        "  REGISTER: ok, N images, N units, N jobs, N operations\n"
        "  REGISTER: bad, N problems\n"
        "Exit status: 0 sound, 1 a problem found, 2 the register cannot be read.");
    cli_example(*check, "qor register check");
    check->callback([check_options, &status] { status = run_register_check(*check_options); });

    CLI::App* exported = sub.add_subcommand("export", "the whole register as JSON lines");
    exported->set_help_flag("-h,--help", "print this help and end");
    auto export_options = std::make_shared<register_export_options>();
    export_options->command = exported;
    exported->add_flag("--json", export_options->json,
                       "JSON lines on standard output (the only form; accepted for scripts)");
    exported->footer(
        "One JSON object a line, table by table: images, units, jobs, operations,\n"
        "each with \"table\" and its columns (docs/register.md); an image's bytes\n"
        "in hex, times in milliseconds since 1970 (UTC), null for what is not known.");
    cli_example(*exported, "qor register export | grep '\"table\":\"units\"'");
    exported->callback([export_options, &status] { status = run_register_export(*export_options); });

    sub.footer("Where the register is: --register FILE, else QOR_REGISTER, else\n"
               "$XDG_DATA_HOME/qor/register.sqlite (~/.local/share/qor/register.sqlite).\n"
               "On a PostgreSQL server: --register (or QOR_REGISTER) postgresql://USER@HOST/DB,\n"
               "the password in ~/.pgpass or PGPASSFILE (a URI with one is refused, 2).");
    cli_example(sub, "qor register check && qor register export > register.jsonl");
}
