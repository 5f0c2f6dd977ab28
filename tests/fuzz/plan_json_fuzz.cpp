// Feeds arbitrary bytes to the JSON plan reader, as
// `qor import PLAN --format json` reads them.
#include <cstddef>
#include <string>

#include "plan_import_check.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    plan_input in;
    in.file = "plan.json";
    in.format = plan_format::json;
    in.text.assign(reinterpret_cast<const char*>(data), size);
    plan_fuzz::run(in);
    return 0;
}
