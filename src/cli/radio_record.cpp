/*
 * Ties one run of a command to the shop register. open chooses the access, begin makes the job and
 * keeps its number in job_, attach hooks record to the end of each phase, and end closes the job.
 * They are called in that order, because each operation carries job_. When recording() is false,
 * begin and attach return without touching the register.
 */
#include "cli/radio_record.h"

#include <CLI/CLI.hpp>

#include "cli/cli.h"
#include "cli/cli_io.h"
#include "register/register_place.h"
#include "register/register_postgres.h"

int radio_recording::open(const CLI::App& sub, bool dry_run) {
    dry_run_ = dry_run;
    if (!dry_run) return cli_open_register(sub, register_access::record, reg_);
    register_place place;
    if (!cli_find_register(sub, place)) return cli_trouble;
    if (place.off) return cli_ok;
    std::string why;
    const register_status st = shop_register::open(place.path, register_access::read, reg_, why);
    // A register not found is no trouble here, since a dry run does not make one.
    if (st == register_status::ok || st == register_status::not_found) return cli_ok;
    cli_error(register_place_shown(place.path),
              why + "; run with --no-register to go on without recording");
    return cli_trouble;
}

int radio_recording::begin(const std::string& command, const unsigned char* template_image) {
    if (!recording()) return cli_ok;
    register_job_start start;
    start.command = command;
    start.command_line = cli_typed_line;
    start.template_image = template_image;
    std::string why;
    if (reg_->begin_job(start, job_, why) != register_status::ok) {
        cli_error(reg_->name(), "cannot record the job: " + why +
                                    "; no port was opened; run with --no-register to go on "
                                    "without recording");
        return cli_trouble;
    }
    // Set only once the job exists, so end() does nothing after a failed begin.
    begun_ = true;
    return cli_ok;
}

void radio_recording::attach(fleet_settings& settings) {
    if (!recording()) return;
    // The callback holds this object's address, so the object must outlive the round run with
    // these settings.
    settings.phase_ended = [this](const fleet_phase_end& e) { record(e); };
}

void radio_recording::record(const fleet_phase_end& e) {
    register_operation op;
    op.job = job_;
    op.port = e.port.name;
    op.device = e.port.device;
    if (!e.job.unit.empty()) {
        const auto u = units_.find(e.job.unit);
        if (u != units_.end()) op.unit = u->second;
        // Set after the copy, so a unit never given to add_unit is still recorded by name.
        op.unit.name = e.job.unit;
    }
    op.phase = radio_phase_name(e.phase);
    op.before = e.before;
    op.after = e.after;
    op.result = radio_result_name(e.result);
    op.duration_s = e.seconds;
    op.address = e.address;
    std::string why;
    if (reg_->record(op, why) == register_status::ok) return;
    // Port threads may fail together; the lock guards first_why_, and later reasons are dropped.
    std::lock_guard<std::mutex> l(m_);
    if (first_why_.empty()) first_why_ = why;
}

int radio_recording::end() {
    if (!begun_) return cli_ok;
    begun_ = false;
    int status = cli_ok;
    std::string why;
    if (const int missed = reg_->missed(); missed > 0) {
        cli_error(reg_->name(), text_format("the register missed %d operation%s of this run (%s); "
                                            "the log has every radio's line",
                                            missed, missed == 1 ? "" : "s", first_why_.c_str()));
        status = cli_trouble;
    }
    // Tried even after missed operations, so the job still gets its end.
    if (reg_->end_job(job_, why) != register_status::ok) {
        cli_error(reg_->name(), "cannot record the end of the job: " + why);
        status = cli_trouble;
    }
    return status;
}
