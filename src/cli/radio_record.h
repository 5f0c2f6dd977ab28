// What the radio commands keep in the shop register: the register opened
// before any port opens, a job begun once the radios are ready, each
// radio's phase recorded from its port's thread as the phase ends, and the
// job ended, with the operations the register missed told.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "fleet/radio_fleet.h"
#include "register/shop_register.h"

namespace CLI {
class App;
}

class radio_recording {
  public:
    // Opens this run's register for the command sub (before any port
    // opens). A dry run records nothing and writes nothing: a register that
    // is there is only opened to read (so that a refusal shows now), one
    // that is not is left to be made. cli_ok (recording() false with
    // --no-register, or a dry run without a register yet), or cli_trouble
    // told, the file unchanged.
    int open(const CLI::App& sub, bool dry_run);

    // The register, to read from (may be null).
    shop_register* reg() const { return reg_.get(); }
    // Whether this run records.
    bool recording() const { return reg_ && !dry_run_; }

    // The units the jobs name, by name: their fleet, IDs and serial.
    void add_unit(const register_unit& unit) { units_[unit.name] = unit; }

    // The job's row, once the radios are ready and before any port opens:
    // the command, its line as typed and the template (null for a read).
    // cli_ok, or cli_trouble told (nothing can be recorded, so nothing runs).
    int begin(const std::string& command, const unsigned char* template_image);

    // Has every phase of settings' radios recorded as it ends.
    void attach(fleet_settings& settings);

    // Ends the job. cli_ok, or cli_trouble told: the register missed
    // operations, or the job could not be ended.
    int end();

  private:
    void record(const fleet_phase_end& e);

    std::unique_ptr<shop_register> reg_;
    bool dry_run_ = false;
    std::int64_t job_ = 0;
    bool begun_ = false;
    std::map<std::string, register_unit> units_;
    std::mutex m_;
    std::string first_why_;  // why the first operation missed was missed
};
