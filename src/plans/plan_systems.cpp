/*
 * Takes a plan's repeater rows through three steps, in this order, that hand on plan_systems and
 * the personality p. check_systems checks each row and records the defined systems, the cell that
 * first named them and their frequencies. place_systems compares them with the systems the
 * channels name and copies them into p; build_and_check_size then builds the image from p and, on
 * failure, works out which system passes the limit. plan_systems points at cells inside
 * plan.repeaters, so the plan must stay alive and unchanged throughout. Faults go into the report
 * and checking carries on with the next row.
 */
#include "plans/plan_systems.h"

#include <map>
#include <string>
#include <utility>

#include "encoding/eeprom_image.h"
#include "encoding/eeprom_layout.h"
#include "plans/plan_check.h"

namespace {

// The words of the image writer's refusal, as the forms tell it.
const char* const image_size_text = "EEPROM size exceeded. Reduce number of channels or systems";

std::string range_text(int low, int high) {
    return low == high ? "system " + std::to_string(low)
                       : "systems " + std::to_string(low) + " to " + std::to_string(high);
}

// A false result does not make the row useless: system may still hold a good number, which the
// caller uses to define the system and to find repeats.
bool check_repeater_row(const plan_checker& pc, const plan_repeater_row& row, int& system,
                        int& repeater, float& tx, float& rx) {
    const plan_cell* c = row.cells;
    bool ok = true;
    // Only the missing state is told here, as absent cells were told before. A row for a system
    // alone needs no repeater or frequencies, and an inherited system cell is told at its system
    // object.
    for (int k = 0; k < num_system_columns; ++k)
        if (c[k].state == cell_state::missing &&
            (k == sys_col_system ? !row.system_inherited : !row.system_only)) {
            pc.report.error(pc.file, row.line, row.column,
                            std::string("missing ") + system_column_names[k]);
            ok = false;
        }
    system = repeater = 0;
    if (row.system_only) {
        if (c[sys_col_system].given())
            ok = check_number(pc, c[sys_col_system], "system", 1, num_systems, system) && ok;
        return ok;
    }
    // A repeater of a JSON system takes the system's number, a quiet copy
    // of the system's cell.
    if (c[sys_col_system].given() &&
        !check_number(pc, c[sys_col_system], "system", 1, num_systems, system))
        system = 0;
    // Without a system number the row cannot be stored, but the remaining cells are still checked
    // so that one run tells all their faults.
    ok = ok && system != 0;
    if (c[sys_col_repeater].given())
        ok = check_number(pc, c[sys_col_repeater], "repeater", 1, num_repeaters, repeater) && ok;
    if (c[sys_col_tx].given()) ok = check_frequency(pc, c[sys_col_tx], "tx_mhz", false, tx) && ok;
    if (c[sys_col_rx].given()) ok = check_frequency(pc, c[sys_col_rx], "rx_mhz", true, rx) && ok;
    return ok;
}

}  // namespace

void check_systems(const plan_source& plan, plan_report& report, plan_systems& systems) {
    const plan_checker pc{plan.systems_file, report, plan.nearest};
    std::map<std::pair<int, int>, int> first_line;
    for (const plan_repeater_row& row : plan.repeaters) {
        int s = 0, r = 0;
        float tx = 0.0f, rx = 0.0f;
        const bool ok = check_repeater_row(pc, row, s, r, tx, rx);
        if (s == 0) continue;
        // Only a system-only row counts as a repeat here; ordinary rows name the same system once
        // for each of its repeaters.
        if (row.system_only && systems.defined[s]) {
            pc.error(row.cells[sys_col_system],
                     "system " + std::to_string(s) + " repeated (first on line " +
                         std::to_string(systems.first_cell[s]->line) + ")");
            continue;
        }
        // Done before ok is looked at: a row with a bad frequency still defines its system, so
        // channels naming it draw no second error.
        if (!systems.defined[s]) {
            systems.defined[s] = true;
            systems.first_cell[s] = &row.cells[sys_col_system];
            if (s > systems.highest) systems.highest = s;
        }
        if (r == 0) continue;
        // Entered even for a row that failed, so a later row for the same pair is told as a
        // repeat. The first row's line stays in the map and its frequencies are not overwritten.
        auto [at, fresh] = first_line.emplace(std::make_pair(s, r), row.line);
        if (!fresh) {
            pc.error(row.cells[sys_col_repeater],
                     "system " + std::to_string(s) + " repeater " + std::to_string(r) +
                         " repeated (first on line " + std::to_string(at->second) + ")");
            continue;
        }
        if (!ok) continue;
        sys_tx(systems.freq[s], r) = tx;
        sys_rx(systems.freq[s], r) = rx;
    }
}

void place_systems(const plan_source& plan, plan_report& report, const plan_systems& systems,
                   const std::vector<named_system>& named, personality& p) {
    // The cells in named belong to channels, so their errors go to the plan's file; messages about
    // definitions name systems_file instead.
    const plan_checker pc{plan.file, report, plan.nearest};
    int largest_named = 0;
    for (const named_system& n : named) {
        // Counted before the check below, so an undefined system that a channel names still raises
        // the largest number.
        if (n.number > largest_named) largest_named = n.number;
        if (n.number == 0 || systems.defined[n.number]) continue;
        std::string text = "system " + plan_quoted(n.cell->text) + ": the plan defines no system " +
                           std::to_string(n.number);
        if (plan.repeaters.empty()) text += " (a CSV plan gives its systems with --systems)";
        pc.error(*n.cell, text);
    }

    for (int s = 1; s <= systems.highest; ++s) {
        p.sys_freq_table[s] = systems.freq[s];
        // Set after the copy, which would overwrite it, and set for skipped systems too.
        p.sys_freq_table[s].sys_used = 1;
    }
    for (int s = 1; s <= systems.highest; ++s) {
        if (systems.defined[s]) continue;
        // Finds the end of a run of skipped systems. With 1 and 4 defined, s = 2 gives high = 3
        // and one note at system 4's line. The scan needs no bound because highest itself is
        // defined.
        int high = s;
        while (!systems.defined[high + 1]) ++high;
        report.note(
            plan.systems_file, systems.first_cell[high + 1]->line, 0,
            range_text(s, high) + " not given: kept empty, in use (systems are in use from 1 up)");
        s = high;
    }
    // With no system defined, first_cell[0] is null and must not be followed below.
    if (systems.highest == 0) return;
    const plan_cell& last = *systems.first_cell[systems.highest];
    if (named.empty())
        report.warning(plan.systems_file, last.line, last.column,
                       "no channel is trunked, so the data file keeps none of the systems");
    else if (largest_named < systems.highest)
        report.warning(plan.systems_file, last.line, last.column,
                       range_text(largest_named + 1, systems.highest) +
                           " named by no channel: the data file keeps them, but loading it "
                           "keeps systems 1 to " +
                           std::to_string(largest_named) + " only");
}

void build_and_check_size(const plan_source& plan, plan_report& report, const plan_systems& systems,
                          personality& p, unsigned char* image) {
    using namespace eeprom_layout;
    if (image_build(p, image) == image_build_result::built) return;
    const int num_ch = programmed_channel_run(p);
    const int start = table_start_for(num_ch);
    // Finds the first system whose table end is not below the bound. If the start were 100, the
    // size 10 and the bound 125, systems 1 and 2 would end at 110 and 120, and s would stop at 3.
    int s = 1;
    while (start + system_size * s < table_bound) ++s;
    const int need = start + system_size * used_system_run(p);
    const std::string text = "system " + std::to_string(s) + ": " + image_size_text + " (" +
                             std::to_string(num_ch) + " channels and " +
                             std::to_string(used_system_run(p)) + " systems need " +
                             std::to_string(need) + " bytes; the repeater table must end below " +
                             std::to_string(table_bound) + ")";
    const plan_cell* at = s <= systems.highest ? systems.first_cell[s] : nullptr;
    // A system the plan skipped has no row; the next one given stands for it.
    for (int t = s; at == nullptr && t <= systems.highest; ++t) at = systems.first_cell[t];
    // No cell is found when s lies above the highest defined system, for instance in a plan
    // without systems; the error then stands at the plan file as a whole.
    if (at != nullptr)
        report.error(plan.systems_file, at->line, at->column, text);
    else
        report.error(plan.file, 0, 0, text);
}
