// The CSV forms of a plan: the channel plan (one row per channel, named
// columns) and the systems CSV (one row per repeater), read into a
// plan_source and written from the personality.
#pragma once

#include <string>
#include <vector>

#include "plans/plan_csv_table.h"
#include "plans/plan_fields.h"
#include "plans/plan_report.h"
#include "plans/plan_source.h"

// The channel rows of a channel plan CSV. Every column must be named once
// in the header; an unknown or missing column is an error.
void read_plan_csv(const std::vector<csv_record>& records, const std::string& file,
                   plan_source& plan, plan_report& report);
// The repeater rows of a systems CSV.
void read_systems_csv(const std::vector<csv_record>& records, const std::string& file,
                      plan_source& plan, plan_report& report);

struct personality;

// Channel ch's value of a column in p as the plan writes it; empty where
// the column does not apply to the channel's kind.
std::string channel_value_text(const personality& p, int ch, const channel_column& col);

// p's channels (those the image holds) as a channel plan.
std::string plan_csv_text(const personality& p);
// p's systems the image holds, 24 rows each.
std::string systems_csv_text(const personality& p);
