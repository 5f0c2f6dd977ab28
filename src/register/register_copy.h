// Copying one register into another, whatever holds each: every image (by
// its hash), unit (by fleet and name), job and operation (by uid) that the
// other lacks, the ids of jobs and units turned into the other's. A copy
// run again adds nothing, so two benches' registers copied into one, and
// back, each end with every row of both, once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "register/shop_register.h"

// How many rows of one table go into one transaction of the register
// copied into: a copy of any size never needs one huge transaction, and a
// copy that stops keeps every batch before it whole.
inline constexpr std::size_t register_copy_batch = 1000;

// The rows of one table that a copy found: those it added, and those the
// register copied into held already.
struct register_copy_table {
    std::int64_t copied = 0;
    std::int64_t there = 0;
};

struct register_copy_counts {
    register_copy_table images, units, jobs, operations;
};

// Where a copy stopped: the register at fault (from or to) and why, in
// words that follow its name.
struct register_copy_failure {
    const shop_register* at = nullptr;
    std::string why;
};

// Told after each batch is committed: its table and what the copy has
// committed of that table so far.
using register_copy_progress =
    std::function<void(const char* table, const register_copy_table& so_far)>;

// Copies from into to, table by table (images, units, jobs, operations),
// batch rows to a transaction of to. A unit to holds already keeps its row
// (a serial number it lacks is filled in), as does a job (an end it lacks
// is filled in). Rows recorded into from meanwhile are copied when the
// copy reaches them, with what they refer to. An image whose bytes do not
// hash to its name, a row without its uid, or one that refers to a row
// from lacks, stops the copy with from at fault. counts holds what the
// batches committed, also when the copy stops. from and to are two
// registers, never one.
register_status register_copy(shop_register& from, shop_register& to, register_copy_counts& counts,
                              register_copy_failure& failure,
                              const register_copy_progress& progress = {},
                              std::size_t batch = register_copy_batch);
