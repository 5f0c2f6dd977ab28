// The doctor's checks, each a function of the facts gathered from the
// system view, each giving its lines. None changes anything: the fix is
// said, never done.
#pragma once

#include "doctor/bench_facts.h"
#include "doctor/doctor_finding.h"

// Each device with its owner, group and mode, and whether this user can
// open it; then each device group, with the user in it for this session,
// added but not yet logged in again, or not a member.
void check_port_access(const bench_facts& facts, doctor_findings& out);
void check_groups(const bench_facts& facts, doctor_findings& out);

// The lock directory (there, writable), and each device's holders: its
// lock file, processes that have it open.
void check_lock_directory(const bench_facts& facts, doctor_findings& out);
void check_holders(const bench_facts& facts, doctor_findings& out);

// brltty running, and holding a port; ModemManager running, and each
// device it would probe (no ID_MM_DEVICE_IGNORE in the udev database).
void check_brltty(const bench_facts& facts, doctor_findings& out);
void check_modem_manager(const bench_facts& facts, doctor_findings& out);

// USB adapters: by-id names that are missing or that two adapters would
// share, with the by-path name to use instead; vendor, product and chip.
void check_by_id(const bench_facts& facts, doctor_findings& out);
void check_usb(const bench_facts& facts, doctor_findings& out);
