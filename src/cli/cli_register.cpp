// `qor register check`, `qor register export` and `qor register copy`, and
// the opening of the register that every command of the register shares.
#include <CLI/CLI.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "cli/cli.h"
#include "cli/cli_io.h"
#include "register/register_copy.h"
#include "register/register_place.h"
#include "register/register_postgres.h"
#include "register/shop_register.h"

namespace {

// How much output is gathered before it is written.
constexpr std::size_t output_chunk = 1 << 16;

struct register_check_options {
    // The parsed subcommand, from which cli_open_register finds out which register is meant.
    CLI::App* command = nullptr;
};

struct register_export_options {
    CLI::App* command = nullptr;
    bool json = false;
};

struct register_copy_options {
    CLI::App* command = nullptr;
    std::string from, to;
    bool json = false;
};

// Two kinds of bad outcome are kept apart: a register that cannot be checked ends with
// cli_trouble, one that was checked and has problems with cli_negative. Scripts can tell them by
// the exit status.
int run_register_check(const register_check_options& o) {
    std::unique_ptr<shop_register> reg;
    if (cli_open_register(*o.command, register_access::read, reg) != cli_ok) return cli_trouble;
    cli_output out("", "-", "the check");
    if (cli_check_files({}, {&out}) != cli_ok) return cli_trouble;
    std::vector<std::string> problems;
    shop_register::counts c;
    std::string why;
    // The counts are taken only when the check itself went through, as the || stops at the first
    // failure; why then holds the reason of the call that failed.
    if (reg->check(problems, why) != register_status::ok ||
        reg->count(c, why) != register_status::ok) {
        cli_error(reg->name(), "cannot be checked: " + why);
        return cli_trouble;
    }
    // The problems are told one by one as errors, apart from the single line of the result, so
    // standard output stays one line however many there are.
    for (const std::string& p : problems) cli_error(reg->name(), p);
    // The casts to long long make the arguments fit %lld on platforms where a 64-bit integer is a
    // plain long. With three problems the line reads "NAME: bad, 3 problems", without counts.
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
            // Without this cast a byte of 0x80 or more could be a negative char, and the shift
            // below would index before the start of hex. The byte 0xAB gives 10 and 11, thus "ab".
            const auto u = static_cast<unsigned char>(ch);
            text += hex[u >> 4];
            text += hex[u & 15];
        }
        return text;
    }
    // A value that is none of the three kinds above becomes JSON null, so its column still appears
    // in the object.
    return nullptr;
}

// Rows are not collected first: each one is turned into a line as export_all hands it over, and
// cli_register_lines gathers the lines into larger writes.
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
            // The ordered kind of JSON object keeps its keys as they were inserted, so "table"
            // comes first and the columns follow in the order they were given.
            nlohmann::ordered_json j;
            j["table"] = table;
            // The loop stops at the shorter of the two lists, so neither is read past its end.
            for (std::size_t i = 0; i < columns.size() && i < row.size(); ++i)
                j[columns[i]] = json_value(row[i]);
            // Names come from the user and need not be UTF-8.
            return lines.add(
                j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n");
        },
        why);
    // This call is needed even after a good export: the last lines, less than a full chunk, are
    // still held and go out here.
    return lines.end(st, reg->name(), why);
}

// "1 unit", "3 operations".
std::string rows_of(std::int64_t n, const char* what) {
    // Zero takes the plural too: 0 gives "0 units".
    return text_format("%lld %s%s", static_cast<long long>(n), what, n == 1 ? "" : "s");
}

// What a copy did, on one line, or as one JSON object.
std::string copy_summary(const shop_register& from, const shop_register& to,
                         const register_copy_counts& c, bool complete, bool json) {
    // The singular names serve both forms: the JSON adds an "s" for its keys, the text leaves the
    // plural to rows_of. The pointers refer to fields of c, so the array must not outlive the
    // call.
    const std::pair<const char*, const register_copy_table*> tables[] = {
        {"image", &c.images}, {"unit", &c.units}, {"job", &c.jobs}, {"operation", &c.operations}};
    if (json) {
        nlohmann::ordered_json j;
        j["from"] = from.name();
        j["to"] = to.name();
        j["complete"] = complete;
        for (const auto& [what, counts] : tables) {
            // The first use of "copied" and "already_there" makes each an object, as indexing a
            // missing key by a string creates it; the later tables add to the same two.
            j["copied"][std::string(what) + "s"] = counts->copied;
            j["already_there"][std::string(what) + "s"] = counts->there;
        }
        return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
    }
    std::string line = from.name() + " -> " + to.name() + ": ";
    std::int64_t there = 0;
    for (const auto& [what, counts] : tables) {
        // The address of c.images marks the first table, which gets no comma before it. Another
        // table put in front of it in the array would need this test changed.
        line += (counts == &c.images ? "" : ", ") + rows_of(counts->copied, what);
        there += counts->there;
    }
    // With 2 images and 1 unit copied and 5 rows found there over all tables, the line ends "2
    // images, 1 unit, 0 jobs, 0 operations copied (5 already there)".
    return line + (complete ? " copied" : " copied before the copy stopped") +
           text_format(" (%lld already there)\n", static_cast<long long>(there));
}

int run_register_copy(const register_copy_options& o) {
    // The options --register and --no-register are looked up on the topmost command, so the
    // parents are climbed until there is none. get_option throws when an option of that name is
    // not defined, so the two names here must match those defined there.
    const CLI::App* top = o.command;
    while (top->get_parent() != nullptr) top = top->get_parent();
    for (const char* option : {"--register", "--no-register"})
        if (top->get_option(option)->count() > 0) {
            cli_error("register copy",
                      std::string(option) + ": the copy names its two registers, FROM and TO");
            return cli_trouble;
        }
    // This is tested before either register is opened, as a copy into itself would read and write
    // the same rows.
    if (register_same_place(o.from, o.to)) {
        cli_error(o.to,
                  "the same register as " + o.from + "; a register is not copied into itself");
        return cli_trouble;
    }
    // The order matters: FROM is opened for reading and standard output is checked before TO is
    // opened for recording. A missing TO may be made by its opening, so a mistyped FROM or an
    // unusable output ends the command before that.
    std::unique_ptr<shop_register> from, to;
    std::string why;
    if (shop_register::open(o.from, register_access::read, from, why) != register_status::ok) {
        cli_error(o.from, why);
        return cli_trouble;
    }
    cli_output out("", "-", "the copy's summary");
    if (cli_check_files({}, {&out}) != cli_ok) return cli_trouble;
    if (shop_register::open(o.to, register_access::record, to, why) != register_status::ok) {
        cli_error(o.to, why);
        return cli_trouble;
    }
    register_copy_counts counts;
    register_copy_failure failure;
    // With -v, what has been copied as each batch goes in.
    const auto progress = [&](const char* table, const register_copy_table& so_far) {
        // The callback reads the counts as they stand when it is called, so the figures are
        // running totals for the table named, not the size of one batch.
        if (cli_verbosity >= 2)
            cli_note(to->name(), text_format("%s: %lld copied so far, %lld already there", table,
                                             static_cast<long long>(so_far.copied),
                                             static_cast<long long>(so_far.there)));
    };
    // Both counts and failure are filled by the copy; counts is used below whether it succeeded or
    // not, failure only when it did not.
    const bool complete =
        register_copy(*from, *to, counts, failure, progress) == register_status::ok;
    // failure.at is the register that failed, and it may be null; the message then goes under the
    // name given for TO.
    if (!complete)
        cli_error(failure.at ? failure.at->name() : o.to,
                  failure.why + "; the batches copied before it stay");
    // The summary is written after a failed copy as well, because the batches before the failure
    // stay and their numbers are worth telling. A good write does not hide the failure: the status
    // is then cli_trouble all the same, while a complete copy returns the status of the write.
    const int written = out.write(copy_summary(*from, *to, counts, complete, o.json));
    return complete ? written : cli_trouble;
}

// A command of the register: its help, footer and example, and what runs
// it; its options, which know it, are given back for it to take.
template <typename options>
std::shared_ptr<options> register_command(CLI::App& sub, const char* name, const char* help,
                                          const char* footer, const char* example,
                                          int (*run)(const options&), int& status) {
    CLI::App* command = sub.add_subcommand(name, help);
    command->set_help_flag("-h,--help", "print this help and end");
    auto o = std::make_shared<options>();
    // A plain pointer is enough here: the subcommand belongs to sub, which keeps it.
    o->command = command;
    command->footer(footer);
    cli_example(*command, example);
    // The lambda's copy of o keeps the options alive until the command line has been parsed, even
    // when the caller drops the pointer returned, as for check. status is held by reference and
    // must still exist when the callback runs.
    command->callback([o, run, &status] { status = run(*o); });
    return o;
}

}  // namespace

bool cli_register_lines::add(const std::string& line) {
    // The line is added before the size is tested, so a write holds whole lines and may exceed the
    // chunk. With 65,000 bytes held, a line of 1,000 makes 66,000, over the 65,536 limit, and all
    // of it goes out at once.
    text_ += line;
    if (written_ && text_.size() >= output_chunk) {
        written_ = out_.write(text_) == cli_ok;
        text_.clear();
    }
    // False from the first failed write on: written_ is not set back to true here, so a later line
    // cannot cover up a gap in the output.
    return written_;
}

int cli_register_lines::end(register_status st, const std::string& register_name,
                            const std::string& why) {
    // A failed write decides the result before st is looked at, so the register is not blamed when
    // it was the output that failed.
    if (!written_) return cli_trouble;
    if (st != register_status::ok) {
        cli_error(register_name, "cannot be read: " + why);
        return cli_trouble;
    }
    // What is left may be less than a chunk, or nothing when the export had no rows. It is written
    // only after a good end; on a register failure the lines still held are not written, though
    // earlier chunks may be out already.
    return out_.write(text_);
}

int cli_open_register(const CLI::App& sub, register_access access,
                      std::unique_ptr<shop_register>& reg) {
    // Whatever the caller had in reg is let go first, so a return before the opening leaves it
    // null.
    reg.reset();
    register_place place;
    if (!cli_find_register(sub, place)) return cli_trouble;
    if (place.off) {
        // With --no-register a command that only records goes on: it gets cli_ok and a null reg. A
        // caller that asks for record access must therefore test reg before using it, while one
        // that asks for read access is refused below instead.
        if (access == register_access::record) return cli_ok;
        cli_error(sub.get_name(), "--no-register: this command reads the shop register");
        return cli_trouble;
    }
    std::string why;
    const register_status st = shop_register::open(place.path, access, reg, why);
    if (st == register_status::ok) return cli_ok;
    // The advice depends on the access: a command that records can do its work without a register,
    // one that reads cannot and needs another.
    const char* way_out = access == register_access::record
                              ? "; run with --no-register to go on without recording"
                              : "; name another with --register FILE";
    cli_error(register_place_shown(place.path), why + way_out);
    return cli_trouble;
}

void setup_register_command(CLI::App& sub, int& status) {
    // Exactly one of check, export and copy must be given.
    sub.require_subcommand(1);
    register_command<register_check_options>(
        sub, "check", "the database's own check, every image's SHA-256, every operation's images",
        "One line on standard output, the problems on standard error:\n"
        "  REGISTER: ok, N images, N units, N jobs, N operations\n"
        "  REGISTER: bad, N problems\n"
        "Exit status: 0 sound, 1 a problem found, 2 the register cannot be read.",
        "qor register check", run_register_check, status);

    // The pointer is kept, unlike that of check, because the flag below is bound to a field of
    // these options.
    auto export_options = register_command<register_export_options>(
        sub, "export", "the whole register as JSON lines",
        "One JSON object a line, table by table: images, units, jobs, operations,\n"
        "each with \"table\" and its columns (docs/register.md); an image's bytes\n"
        "in hex, times in milliseconds since 1970 (UTC), null for what is not known.",
        "qor register export | grep '\"table\":\"units\"'", run_register_export, status);
    export_options->command->add_flag(
        "--json", export_options->json,
        "JSON lines on standard output (the only form; accepted for scripts)");

    auto copy_options = register_command<register_copy_options>(
        sub, "copy", "copy one register into another: every row the other lacks, once",
        "FROM and TO are registers as --register names them. Images go by their\n"
        "hash, units by fleet and name (a unit TO has keeps its row; a serial it\n"
        "lacks is filled in), jobs and operations by their uid, with the ids of\n"
        "their jobs and units made TO's; rows go in batches of 1000, each whole\n"
        "or not at all. A copy run again adds nothing. One line on standard output:\n"
        "  FROM -> TO: N images, N units, N jobs, N operations copied (N already there)\n"
        "With --json one object: from, to, complete, copied and already_there,\n"
        "each of these with images, units, jobs and operations.\n"
        "Exit status: 0 copied (also when nothing was new), 2 the same register\n"
        "twice, FROM not there, a register that cannot be read or written, or a\n"
        "damaged row of FROM (what the batches before copied stays, and the line\n"
        "says it).",
        "qor register copy bench-2.sqlite ~/.local/share/qor/register.sqlite", run_register_copy,
        status);
    // The two positional arguments are filled in the order they are added, so FROM must stay
    // before TO.
    CLI::App* copy = copy_options->command;
    cli_names_file(
        copy->add_option("FROM", copy_options->from, "the register copied from (it must be there)"))
        ->required()
        ->type_name("");
    cli_names_file(
        copy->add_option("TO", copy_options->to, "the register copied into (made when missing)"))
        ->required()
        ->type_name("");
    copy->add_flag("--json", copy_options->json, "one JSON object on standard output");

    sub.footer("Where the register is: --register FILE, else QOR_REGISTER, else\n"
               "$XDG_DATA_HOME/qor/register.sqlite (~/.local/share/qor/register.sqlite).\n"
               "On a PostgreSQL server: --register (or QOR_REGISTER) postgresql://USER@HOST/DB,\n"
               "the password in ~/.pgpass or PGPASSFILE (a URI with one is refused, 2).");
    cli_example(sub, "qor register check && qor register export > register.jsonl");
}
