// Mistyped commands and options: the nearest word, and what the real
// program says for them.
#include "cli/cli_suggest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/run_qor.h"
#include "support/scratch_dir.h"

namespace {

// This list also drives the help test at the end, so a command left out of it gets no check of its
// help there.
const std::vector<std::string> commands = {"report", "dump",    "check", "diff",   "export",
                                           "import", "program", "read",  "verify", "ports"};
// Candidates for the direct calls only. The runs of the program expect '--version', '--bytes' and
// '--quiet', which are not in this list, so those answers come from the program's own options.
const std::vector<std::string> options = {"-h",       "--help",   "-p",         "--port",
                                          "--backup", "--log",    "--trace",    "--json",
                                          "-o",       "--output", "--no-verify"};

TEST(cli_suggest, NearestWords) {
    // A pointer to the candidates lets one table serve both word lists.
    struct row {
        const char* word;
        const std::vector<std::string>* candidates;
        std::vector<std::string> nearest;
    };
    // A word can match by one edit or as the start of a single candidate: "prog" is three letters
    // short of "program" and "--back" two short of "--backup", so only the prefix finds them. For
    // an option, what follows '=' is left out of the comparison, so "--trac=t.txt" is matched as
    // "--trac".
    const row rows[] = {
        {"porgram", &commands, {"program"}},  // two letters swapped: one edit
        {"chek", &commands, {"check"}},
        {"Diff", &commands, {"diff"}},
        {"prots", &commands, {"ports"}},
        {"reed", &commands, {"read"}},
        {"verfiy", &commands, {"verify"}},
        {"imprt", &commands, {"import"}},
        {"prog", &commands, {"program"}},  // a unique prefix
        {"re", &commands, {}},             // the prefix of report and read
        {"bogus", &commands, {}},
        {"x", &commands, {}},
        {"--bakcup", &options, {"--backup"}},
        {"--back", &options, {"--backup"}},
        {"--jsno", &options, {"--json"}},
        {"-json", &options, {"--json"}},  // a single dash for two
        {"--trac=t.txt", &options, {"--trace"}},
        {"--lgo", &options, {"--log"}},
        {"--no-verfy", &options, {"--no-verify"}},
        {"--prot", &options, {"--port"}},
        {"-x", &options, {}},  // every short option is one edit from it
        {"--", &options, {}},
        {"-", &options, {}},
        {"--bogus", &options, {}},
        {"--o", &options, {"--output"}},  // a long option is never taken for "-o"
    };
    // The whole vector is compared, so an extra suggestion fails as much as a missing one, and an
    // empty list means that nothing may be suggested.
    for (const row& r : rows) EXPECT_EQ(nearest_words(r.word, *r.candidates), r.nearest) << r.word;
    EXPECT_EQ(did_you_mean("porgram", commands), "; did you mean 'program'?");
    // Both words are one inserted letter away from "dum". Only "dump" starts with it, so the
    // prefix does not break the tie, and both are named in the order given.
    EXPECT_EQ(did_you_mean("dum", {"dump", "drum"}), "; did you mean 'dump' or 'drum'?");
    // With nothing near the result is empty, so a caller can append it to a message without a
    // check; the "bogus" rows of the next test show such a message.
    EXPECT_EQ(did_you_mean("bogus", commands), "");
}

TEST(cli_suggest, TheProgramAnswersWithTheNearest) {
    // Nothing is written into this directory although the rows name a.rad, so the expected
    // messages also show that a bad word is reported ahead of a missing file.
    scratch_dir dir;
    struct row {
        std::vector<std::string> args;
        std::string err;
    };
    // The second line of each message depends on how far the parsing got: a bad command, or a bad
    // option before it, points to 'qor --help', while a bad option after a known command points to
    // that command's help. The message quotes the argument as typed, so '--back=dir' keeps its
    // value although the suggestion is plain '--backup'.
    const row rows[] = {
        {{"porgram", "a.rad"},
         "qor: unknown command 'porgram'; did you mean 'program'?\n"
         "Run 'qor --help' for the list of commands.\n"},
        {{"-v", "chek", "a.rad"},
         "qor: unknown command 'chek'; did you mean 'check'?\n"
         "Run 'qor --help' for the list of commands.\n"},
        {{"--verison"},
         "qor: unknown option '--verison' before the command; did you mean '--version'?\n"
         "Run 'qor --help' for the list of commands.\n"},
        {{"program", "a.rad", "-p", "COM1", "--no-verfy"},
         "qor: program: unknown option '--no-verfy'; did you mean '--no-verify'?\n"
         "Run 'qor program --help' for its usage.\n"},
        {{"program", "a.rad", "-p", "COM1", "--back=dir"},
         "qor: program: unknown option '--back=dir'; did you mean '--backup'?\n"
         "Run 'qor program --help' for its usage.\n"},
        {{"diff", "a.rad", "b.rad", "--byte"},
         "qor: diff: unknown option '--byte'; did you mean '--bytes'?\n"
         "Run 'qor diff --help' for its usage.\n"},
        {{"ports", "--josn"},
         "qor: ports: unknown option '--josn'; did you mean '--json'?\n"
         "Run 'qor ports --help' for its usage.\n"},
        {{"check", "-json", "a.rad"},
         "qor: check: unknown option '-json'; did you mean '--json'?\n"
         "Run 'qor check --help' for its usage.\n"},
        // The options before the command count after it too.
        {{"check", "a.rad", "--quite"},
         "qor: check: unknown option '--quite'; did you mean '--quiet'?\n"
         "Run 'qor check --help' for its usage.\n"},
        // Nothing near: the message as it always was.
        {{"bogus"}, "qor: unknown command 'bogus'\nRun 'qor --help' for the list of commands.\n"},
        {{"dump", "--bogus", "a.rad"},
         "qor: dump: unknown option '--bogus'\nRun 'qor dump --help' for its usage.\n"},
    };
    for (const row& r : rows) {
        const qor_run got = run_qor(r.args, dir.path());
        EXPECT_EQ(got.status, 2) << r.args[0];
        // The complaint belongs on standard error alone, so output sent to a file or a pipe never
        // receives it.
        EXPECT_EQ(got.out, "") << r.args[0];
        EXPECT_EQ(got.err, r.err) << r.args[0];
    }
}

}  // namespace

namespace {

// Every option that takes a value says what: a file with its kind, never
// the parser's own "TEXT" or "INT".
TEST(cli_help, EveryValueHasAPlaceholder) {
    scratch_dir dir;
    for (const std::string& c : commands) {
        const qor_run h = run_qor({c, "--help"}, dir.path());
        EXPECT_EQ(h.status, 0) << c;
        // The leading space limits the search to words that begin this way. " INT" does not match
        // inside " UINT", which is why that one has its own entry.
        for (const char* parser_word : {" TEXT", " INT", " UINT", " FLOAT"})
            EXPECT_EQ(h.out.find(parser_word), std::string::npos) << c << ":\n" << h.out;
    }
    struct row {
        const char* command;
        const char* shown;
    };
    // The space after OUT in the export row is part of the check: without it, a placeholder such
    // as "OUT.rad" would match too.
    const row rows[] = {
        {"import", "--systems SYS.csv"},   {"import", "--base FILE.rad"},
        {"import", "-o,--output OUT.rad"}, {"import", "--format FORMAT:{csv,json,chirp}"},
        {"export", "--systems SYS.csv"},   {"export", "-o,--output OUT "},
        {"read", "-o,--output FILE.rad"},  {"program", "--units UNITS.csv"},
    };
    for (const row& r : rows)
        EXPECT_NE(run_qor({r.command, "--help"}, dir.path()).out.find(r.shown), std::string::npos)
            << r.command << " " << r.shown;
}

}  // namespace
