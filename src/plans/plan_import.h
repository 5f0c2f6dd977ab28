// A channel plan, in any of the forms the program reads, made the
// personality: the form told by --format or by the text itself, the plan
// read, every value checked, every error told.
#pragma once

#include <string>

#include "encoding/personality.h"
#include "plans/plan_report.h"

enum class plan_format { detect, csv, json, clone };

struct plan_input {
    std::string file;  // the name messages give the plan
    std::string text;
    plan_format format = plan_format::detect;
    // A systems CSV for a CSV plan; the caller refuses one with a JSON plan
    // (which holds its own) or the CHIRP layout.
    bool with_systems = false;
    std::string systems_file;
    std::string systems_text;
    // An off-grid frequency takes the nearest the radio makes (a warning,
    // one per distinct move) instead of being an error.
    bool nearest = false;
    // The CHIRP layout's rows the radio cannot take are left out, each
    // with a warning, instead of failing the file.
    bool skip_unfit = false;
};

// What an import gives besides its messages.
struct plan_output {
    unsigned char image[e2_size];  // the data file built; whole when the import succeeded
    bool had_settings = false;     // the plan had its own radio-wide settings (a JSON plan)
};

// JSON when the text opens with '{' or '[' (after a byte-order mark and
// blanks); the CHIRP layout when its header starts with Location; a channel
// plan CSV otherwise.
plan_format detect_plan_format(const std::string& text);

// Reads the plan and makes it p's channels and systems, and p's radio-wide
// settings when the plan has them (a JSON plan; otherwise p keeps its own:
// the start-up ones of a fresh personality, or those of a base file), and
// builds the data file into out when given. True when there was no error;
// p must not be saved otherwise.
bool plan_import(const plan_input& in, plan_report& report, personality& p,
                 plan_output* out = nullptr);
