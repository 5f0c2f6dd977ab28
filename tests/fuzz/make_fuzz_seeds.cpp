// Writes the seed corpora of the parsers' fuzzers from the test fixtures:
// the plans under plans/data, the data files under encoding/images
// and a few seeded random personalities, each written in every form the
// parsers read (a CSV plan with its systems, a JSON plan, the radio's
// records as a read receives them), and the units and lock files the
// tests use.
//
//   make_fuzz_seeds CORPUS-ROOT TESTS-DIRECTORY
//
// makes CORPUS-ROOT/plan_csv, plan_json, clone_csv, units_csv,
// link_records and lock_file.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "encoding/eeprom_image.h"
#include "encoding/personality.h"
#include "plans/plan_csv.h"
#include "plans/plan_json.h"
#include "link/link_core.h"
#include "support/random_personality.h"

namespace {

namespace fs = std::filesystem;

// What splits the CSV plan fuzzer's input into the plan and its systems.
constexpr char systems_separator = '\x1e';
// Random personalities besides the fixtures; their plans stay small
// enough for the fuzzers' length limits.
constexpr int random_count = 6;

bool failed = false;

void write(const fs::path& dir, const std::string& name, const std::string& bytes) {
    const fs::path path = dir / name;
    std::ofstream f(path, std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    f.close();
    if (!f) {
        std::fprintf(stderr, "make_fuzz_seeds: cannot write %s\n", path.c_str());
        failed = true;
    }
}

bool read(const fs::path& path, std::string& bytes) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    bytes = s.str();
    if (!f) std::fprintf(stderr, "make_fuzz_seeds: cannot read %s\n", path.c_str());
    return static_cast<bool>(f);
}

// The records a radio sends for addresses, in that order, in upper or
// lower case.
std::string records(const unsigned char* image, const std::vector<int>& addresses,
                    bool lower = false) {
    std::string out;
    for (int a : addresses) {
        char r[16];
        std::snprintf(r, sizeof r, lower ? "%04x%02x\r" : "%04X%02X\r", static_cast<unsigned>(a),
                      static_cast<unsigned>(image[a]));
        out += r;
    }
    return out;
}

std::vector<int> first_addresses(int count) {
    std::vector<int> a(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) a[static_cast<std::size_t>(i)] = i;
    return a;
}

// Every form of the personality p, whose image is image.
void write_forms(const fs::path& root, const std::string& stem, const personality& p,
                 const unsigned char* image) {
    std::string csv = plan_csv_text(p);
    if (used_system_run(p) > 0) csv += systems_separator + systems_csv_text(p);
    write(root / "plan_csv", stem + ".csv", csv);
    write(root / "plan_json", stem + ".json", plan_json_text(p));

    const int held = link_image_length(image);
    const fs::path link = root / "link_records";
    write(link, stem + "_held.rec", records(image, first_addresses(held)));
    write(link, stem + "_header.rec", records(image, first_addresses(48)));
    write(link, stem + "_lower.rec", records(image, first_addresses(held), true));
    // Highest address first, the header again after it: order is no matter.
    std::vector<int> backwards = first_addresses(held);
    std::reverse(backwards.begin(), backwards.end());
    for (int a = 0; a < 48; ++a) backwards.push_back(a);
    write(link, stem + "_backwards.rec", records(image, backwards));
}

void image_seeds(const fs::path& root, const fs::path& tests) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(tests / "encoding" / "images"))
        if (e.path().extension() == ".rad") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
        std::string bytes;
        if (!read(f, bytes)) {
            failed = true;
            continue;
        }
        if (bytes.size() != e2_size) continue;
        unsigned char image[e2_size];
        std::memcpy(image, bytes.data(), e2_size);
        if (!image_problems(image).empty()) continue;
        personality p;
        image_decode(image, p);
        write_forms(root, f.stem().string(), p, image);
        // The whole memory, as a radio answers a read.
        write(root / "link_records", f.stem().string() + "_memory.rec",
              records(image, first_addresses(e2_size)));
    }
    std::mt19937 rng(1996);
    for (int i = 0; i < random_count; ++i) {
        personality p;
        random_personality(rng, p);
        unsigned char image[e2_size];
        if (image_build(p, image) != image_build_result::built) continue;
        write_forms(root, "random_" + std::to_string(i), p, image);
    }
}

void plan_fixtures(const fs::path& root, const fs::path& tests) {
    const fs::path plans = tests / "plans" / "data";
    std::string plan, systems, text;
    if (read(plans / "mixed.csv", plan) && read(plans / "mixed_systems.csv", systems)) {
        write(root / "plan_csv", "fixture_mixed.csv", plan + systems_separator + systems);
        write(root / "plan_csv", "fixture_mixed_alone.csv", plan);
    } else {
        failed = true;
    }
    for (const char* name : {"mixed.json"})
        if (read(plans / name, text))
            write(root / "plan_json", std::string("fixture_") + name, text);
        else
            failed = true;
    for (const char* name : {"chirp_mixed.csv", "chirp_refused.csv"})
        if (read(plans / name, text))
            write(root / "clone_csv", std::string("fixture_") + name, text);
        else
            failed = true;
    // The smallest layouts a CHIRP export can have.
    write(root / "clone_csv", "small.csv",
          "Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,DtcsCode,"
          "DtcsPolarity,Mode\r\n1,One,462.562500,,0.000000,,88.5,88.5,023,NN,FM\r\n");
    write(root / "clone_csv", "crlf_bom.csv",
          "\xEF\xBB\xBFLocation,Frequency,Duplex,Offset,Tone,rToneFreq,Mode\r\n"
          "0,451.000000,+,5.000000,Tone,100.0,NFM\r\n2,452.000000,-,5.000000,,88.5,FM\r\n");
}

void units_seeds(const fs::path& root) {
    const fs::path dir = root / "units_csv";
    write(dir, "plain.csv", "unit,ltr_id\n101,1\n102,2\n103,249\n");
    write(dir, "overrides.csv",
          "unit,ltr_id,ch2_ltr_id,ch5_ltr_id\n101,1,,7\n\"van, 2\",249,12,\n103,0,0,0\n");
    write(dir, "crlf_bom.csv", "\xEF\xBB\xBFUnit,LTR_ID,ch3_ltr_id\r\n1,10,11\r\n2,20,\r\n");
    write(dir, "blank_lines.csv", "\nunit,ltr_id\n\n7,7\n\n");
}

void lock_seeds(const fs::path& root) {
    const fs::path dir = root / "lock_file";
    write(dir, "ten.lck", "      1234\n");
    write(dir, "short.lck", "110\n");
    write(dir, "bare.lck", "42");
    write(dir, "zeros.lck", "0000000110\n");
    const std::int32_t pid = 110;
    write(dir, "binary.lck", std::string(reinterpret_cast<const char*>(&pid), sizeof pid));
    write(dir, "words.lck", "in use\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s corpus-root tests-directory\n", argv[0]);
        return 2;
    }
    const fs::path root = argv[1];
    const fs::path tests = argv[2];
    for (const char* d :
         {"plan_csv", "plan_json", "clone_csv", "units_csv", "link_records", "lock_file"}) {
        std::error_code ec;
        fs::create_directories(root / d, ec);
        if (ec) {
            std::fprintf(stderr, "make_fuzz_seeds: cannot make %s: %s\n", (root / d).c_str(),
                         ec.message().c_str());
            return 1;
        }
    }
    plan_fixtures(root, tests);
    image_seeds(root, tests);
    units_seeds(root);
    lock_seeds(root);
    return failed ? 1 : 0;
}
