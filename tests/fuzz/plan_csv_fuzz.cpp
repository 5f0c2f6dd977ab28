// Feeds arbitrary bytes to the channel plan CSV reader with its systems CSV,
// as `qor import PLAN --format csv --systems SYS` reads them: the input up
// to its first record separator byte (0x1E) is the plan, the rest the
// systems file; without one it is a plan alone.
#include <cstddef>
#include <string>

#include "plan_import_check.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    plan_input in;
    in.file = "plan.csv";
    in.format = plan_format::csv;
    const std::size_t split = bytes.find('\x1e');
    in.text = bytes.substr(0, split);
    if (split != std::string::npos) {
        in.with_systems = true;
        in.systems_file = "systems.csv";
        in.systems_text = bytes.substr(split + 1);
    }
    plan_fuzz::run(in);
    return 0;
}
