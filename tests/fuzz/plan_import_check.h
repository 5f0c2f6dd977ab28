// What every plan fuzzer asks of an import, whatever the bytes: the import
// runs as `qor import` runs it (from the start-up personality), every
// message it gives stands at a place in one of the files it read, and a
// plan that imports gives a data file the reader takes back, byte for byte
// in what the image holds, whose plan, exported as `qor export` writes it,
// imports to the same bytes again. (Systems that no channel names are
// written past what the image holds, as the import warns: the radio is
// never sent them and a load does not keep them.) Anything else aborts,
// and the fuzzer keeps the input.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>

#include "encoding/eeprom_image.h"
#include "encoding/personality.h"
#include "plans/plan_csv.h"
#include "plans/plan_import.h"
#include "plans/plan_json.h"
#include "plans/plan_report.h"
#include "link/link_core.h"

namespace plan_fuzz {

inline void check_messages(const plan_input& in, const plan_report& report) {
    for (const plan_message& m : plan_messages_in_order(report)) {
        if (m.line < 0 || m.column < 0 || m.text.empty()) std::abort();
        if (m.file != in.file && !(in.with_systems && m.file == in.systems_file)) std::abort();
        if (plan_message_place(m).rfind(m.file, 0) != 0) std::abort();
    }
}

// Whether two images hold the same bytes: as far as each says it reaches
// (what a write sends), and byte for byte there.
inline bool same_held_bytes(const unsigned char* a, const unsigned char* b) {
    const int length = link_image_length(a);
    return length == link_image_length(b) &&
           std::memcmp(a, b, static_cast<std::size_t>(length)) == 0;
}

// The image decodes into loaded and builds back to itself; loaded is then
// the image's personality as the build leaves it.
inline void check_image_reads_back(const unsigned char (&image)[e2_size], personality& loaded) {
    if (!image_problems(image).empty()) std::abort();
    loaded = personality{};
    image_decode(image, loaded);
    unsigned char again[e2_size];
    if (image_build(loaded, again) != image_build_result::built || !same_held_bytes(again, image))
        std::abort();
}

// The import of the plan export writes for the image's personality gives
// the image again.
inline void check_export_imports_back(const unsigned char (&image)[e2_size],
                                      const personality& loaded, bool json) {
    plan_input in;
    in.file = "exported";
    in.format = json ? plan_format::json : plan_format::csv;
    in.text = json ? plan_json_text(loaded) : plan_csv_text(loaded);
    if (!json && used_system_run(loaded) > 0) {
        in.with_systems = true;
        in.systems_file = "exported-systems";
        in.systems_text = systems_csv_text(loaded);
    }
    personality p;
    plan_report report;
    plan_output out;
    if (!plan_import(in, report, p, &out)) std::abort();
    if (!same_held_bytes(out.image, image)) std::abort();
}

inline void run(const plan_input& in) {
    personality p;
    plan_report report;
    plan_output out;
    const bool imported = plan_import(in, report, p, &out);
    check_messages(in, report);
    if (!imported) return;
    personality loaded;
    check_image_reads_back(out.image, loaded);
    // A JSON plan carries the radio-wide settings; a CSV plan leaves the
    // start-up ones, which the CSV export leaves out as well.
    check_export_imports_back(out.image, loaded, in.format == plan_format::json);
}

}  // namespace plan_fuzz
