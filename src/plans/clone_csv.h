// The CSV layout of the open-source clone-mode programmer CHIRP
// (Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,DtcsCode,
// DtcsPolarity,RxDtcsCode,CrossMode,Mode,TStep,Skip,Power,Comment,...),
// read as conventional channels: rows in Location order become channels 1,
// 2, 3 ...; what this radio cannot do is an error naming the row, never a
// silent change; columns it has no use for are named once in a note.
#pragma once

#include <string>
#include <vector>

#include "plans/plan_csv_table.h"
#include "plans/plan_report.h"
#include "plans/plan_source.h"

void read_clone_csv(const std::vector<csv_record>& records, const std::string& file,
                    plan_source& plan, plan_report& report);
