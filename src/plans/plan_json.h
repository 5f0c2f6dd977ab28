// The JSON form of a plan: the whole personality the image carries, the
// radio-wide settings, the channels and the trunked systems, with the same
// names as the CSV columns.
#pragma once

#include <string>

#include "plans/plan_json_tree.h"
#include "plans/plan_report.h"
#include "plans/plan_source.h"

// The plan in a JSON tree. Unknown, repeated or missing keys and values of
// the wrong kind are told; the values themselves are checked later.
void read_plan_json(const json_node& root, const std::string& file, plan_source& plan,
                    plan_report& report);

struct personality;

// p (radio-wide settings, the channels and systems the image holds) as a
// JSON plan.
std::string plan_json_text(const personality& p);
