// Feeds arbitrary bytes to the reader of CHIRP's CSV layout, as
// `qor import PLAN --format chirp` reads them.
#include <cstddef>
#include <string>

#include "plan_import_check.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    plan_input in;
    in.file = "chirp.csv";
    in.format = plan_format::clone;
    in.text.assign(reinterpret_cast<const char*>(data), size);
    plan_fuzz::run(in);
    return 0;
}
