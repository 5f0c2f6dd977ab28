// The trunked systems of a plan: one row per repeater (system 1..99,
// repeater 1..24, transmit and receive MHz through the forms' frequency
// checks), the systems the trunked channels name, and the size the image
// writer allows.
#pragma once

#include <vector>

#include "encoding/personality.h"
#include "plans/plan_report.h"
#include "plans/plan_source.h"

struct plan_systems {
    bool defined[num_systems + 1] = {};
    const plan_cell* first_cell[num_systems + 1] = {};  // the system cell of its first row
    sys_freq freq[num_systems + 1] = {};
    int highest = 0;  // the highest system the plan defines
};

// A trunked channel's system and the cell that names it.
struct named_system {
    int number;
    const plan_cell* cell;
};

// Checks every repeater row into systems.
void check_systems(const plan_source& plan, plan_report& report, plan_systems& systems);

// Every named system must be defined; systems 1 up to the highest defined
// one go into p (one the plan skips stays empty, as the system editor
// keeps every system below a saved one in use).
void place_systems(const plan_source& plan, plan_report& report, const plan_systems& systems,
                   const std::vector<named_system>& named, personality& p);

// The image built into image (e2_size bytes) from the channels and systems
// now in p; where it does not fit the image writer's own limit, an error at
// the first system that does not.
void build_and_check_size(const plan_source& plan, plan_report& report, const plan_systems& systems,
                          personality& p, unsigned char* image);
