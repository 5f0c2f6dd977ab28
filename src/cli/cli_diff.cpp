// `qor diff`: the differences between two data files, in the report's
// terms and, if asked, byte by byte. The files are only read.
#include <CLI/CLI.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "cli/cli.h"
#include "cli/cli_file_options.h"
#include "cli/cli_io.h"
#include "cli/file_texts.h"
#include "encoding/personality.h"

namespace {

struct diff_options {
    std::string a, b;
    bool bytes = false;
    bool json = false;
};

int run_diff(const diff_options& o) {
    if (cli_check_files({{"A", o.a, "the first data file"}, {"B", o.b, "the second data file"}},
                        {}) != cli_ok)
        return cli_trouble;
    unsigned char image_a[e2_size], image_b[e2_size];
    // Two personalities are big; they live on the heap.
    auto a = std::make_unique<personality>();
    auto b = std::make_unique<personality>();
    // Both loads run before either result is tested, so a bad A does not keep B from being tried.
    const bool loaded_a = cli_load_personality(o.a, image_a, *a) == cli_ok;
    const bool loaded_b = cli_load_personality(o.b, image_b, *b) == cli_ok;
    // A load that fails for whatever reason becomes cli_trouble, since 1 from this command means
    // that the files differ.
    if (!loaded_a || !loaded_b) return cli_trouble;
    if (o.json) {
        const nlohmann::ordered_json j =
            diff_json(cli_file_name(o.a), image_a, *a, cli_file_name(o.b), image_b, *b, o.bytes);
        if (cli_write_output("-", json_document(j)) != cli_ok) return cli_trouble;
        // The exit status is read from the document's own "same" field, so the two cannot
        // disagree.
        return j["same"].get<bool>() ? cli_ok : cli_negative;
    }
    const std::string text = diff_text(image_a, *a, image_b, *b, o.bytes);
    // An empty text is how diff_text says that nothing differs, so nothing is written and the
    // status is 0.
    if (text.empty()) return cli_ok;
    // Differences that were found but could not be written give 2, not 1, so a script does not
    // take a lost listing for a complete answer.
    return cli_write_output("-", text) == cli_ok ? cli_negative : cli_trouble;
}

}  // namespace

void setup_diff_command(CLI::App& sub, int& status) {
    auto o = std::make_shared<diff_options>();
    add_data_file_argument(sub, "A", o->a, "the first data file ('-' standard input)");
    add_data_file_argument(sub, "B", o->b, "the second data file ('-' standard input)");
    sub.add_flag("--bytes", o->bytes, "list every differing byte: address, both values, meaning");
    sub.add_flag("--json", o->json,
                 "one JSON document on standard output, written whether or not they differ "
                 "(formats.md)");
    sub.footer(
        "Exit status: 0 the same image (nothing printed; with --json the document says "
        "\"same\": true), 1 they differ, 2 a file that is no "
        "data file this radio can take, or cannot be read.");
    cli_example(sub, "qor diff old.rad new.rad --bytes");
    // The parser writes through references into the options, so the callback shares ownership to
    // keep them alive until run_diff has read them.
    sub.callback([o, &status] { status = run_diff(*o); });
}
