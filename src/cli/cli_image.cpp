// `qor image HASH-PREFIX [-o FILE.rad]`: a stored image, by a prefix of its
// SHA-256 as git takes a commit's, written as a data file.
#include <CLI/CLI.hpp>
#include <memory>
#include <string>
#include <unistd.h>

#include "cli/cli.h"
#include "cli/cli_io.h"
#include "register/shop_register.h"

namespace {

// How many of the images an ambiguous prefix matches are named.
constexpr std::size_t candidates_shown = 20;

struct image_options {
    const CLI::App* command = nullptr;
    std::string prefix;
    // Empty when -o was not given; run_image keeps that apart from "-", which asks for standard
    // output by name.
    std::string output;
};

// Returns cli_negative only when the register was read and holds no match; a bad prefix, an
// ambiguous one or a failed read is cli_trouble. Usage and output are checked before the register
// is opened.
int run_image(const image_options& o) {
    std::string prefix = o.prefix, why;
    if (!register_prefix_ok(prefix, why)) {
        cli_error("image", why);
        return cli_trouble;
    }
    cli_output out(o.output.empty() ? "" : "-o", o.output.empty() ? "-" : o.output, "the image");
    if (cli_check_files({}, {&out}) != cli_ok) return cli_trouble;
    // Only the default output is refused on a terminal; an explicit "-o -" goes through.
    if (o.output.empty() && isatty(STDOUT_FILENO)) {
        cli_error("image", "2048 bytes are no text for a terminal; name a file with -o FILE.rad");
        return cli_trouble;
    }
    std::unique_ptr<shop_register> reg;
    if (cli_open_register(*o.command, register_access::read, reg) != cli_ok) return cli_trouble;
    std::vector<std::string> hashes;
    std::string bytes;
    // Asks for one more than is shown: 21 hashes back mean "more than 20", while 20 or fewer are
    // the exact count.
    register_status st = reg->images_with_prefix(prefix, candidates_shown + 1, hashes, why);
    // The bytes are fetched only for a single match, and st then holds the outcome of whichever
    // call came last, so one check covers both.
    if (st == register_status::ok && hashes.size() == 1) st = reg->image(hashes.front(), bytes, why);
    if (st != register_status::ok) {
        cli_error(reg->name(), "cannot be read: " + why);
        return cli_trouble;
    }
    // An empty list means no match only because a failed lookup has already returned above.
    if (hashes.empty()) {
        cli_error(prefix, "no image in " + reg->name() + " starts with it");
        return cli_negative;
    }
    if (hashes.size() > 1) {
        cli_error(prefix, hashes.size() > candidates_shown
                              ? text_format("ambiguous: more than %zu images start with it; give more digits",
                                            candidates_shown)
                              : text_format("ambiguous: %zu images start with it; give more digits",
                                            hashes.size()));
        // The second bound leaves out the 21st hash, fetched only to tell that there are more.
        for (std::size_t i = 0; i < hashes.size() && i < candidates_shown; ++i)
            cli_error(prefix, "could be " + hashes[i]);
        return cli_trouble;
    }
    // Notes go to standard error, so they cannot mix with image bytes on standard output.
    if (!o.output.empty()) cli_note(o.output, "image " + hashes.front());
    return out.write(bytes);
}

}  // namespace

void setup_image_command(CLI::App& sub, int& status) {
    // Shared with the callback, which runs after this function has returned; status is held by
    // reference and must outlive the parse.
    auto o = std::make_shared<image_options>();
    o->command = &sub;
    sub.add_option("HASH-PREFIX", o->prefix,
                   "the first 6 or more hex digits of the image's SHA-256 (qor history shows them)")
        ->required()
        ->type_name("");
    cli_names_file(sub.add_option("-o,--output", o->output,
                                  "write the image to OUT, a data file ('-' standard output, the "
                                  "default when it is no terminal)"))
        ->type_name("OUT");
    sub.footer(
        "A prefix that starts more than one image is refused (2) and the images named;\n"
        "one that starts none is a no (1).");
    cli_example(sub, "qor image 3fa94c -o cab-7-before.rad");
    sub.callback([o, &status] { status = run_image(*o); });
}
