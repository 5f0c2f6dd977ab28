#!/usr/bin/env bash
# Units without a terminal: with --yes one round, then the units left are
# named; a retry of units by name, on ports named by their bare names, with
# backups named after the units; a dry run that shows the plan and sends
# nothing; and the ports command naming who holds each port.
. "$(dirname "$0")/cli_radio_helpers.sh"

# ---- Units: with --yes one round, then the units left are named ----
write_units
start_sim r1
start_sim r2
run_qor one_round program "$D/fleet.rad" --port "$D/r1" --port "$D/r2" --units "$D/units.csv" \
    "${FAST[@]}"
expect_status one_round 1
expect_stderr one_round "units not programmed: A3, A4, A5"
cmp -s "$D/r2.mem" <(unit_image 102 33) || fail "r2 does not hold unit A2's image"

# ---- A retry of the units left, by name, on ports named by their bare names
# in the current directory; the backups named after the units, in a
# directory made for them ----
(cd "$D" && run_qor retry program fleet.rad --port r1 --port r2 --units units.csv \
    --only A5,A3 --backup ub/new --log "$D/retry.log" "${FAST[@]}")
expect_status retry 0
expect_stderr retry "program: 2 units verified"
cmp -s "$D/r1.mem" <(unit_image 105) || fail "--only: r1 does not hold unit A5's image"
cmp -s "$D/r2.mem" <(unit_image 103) || fail "--only: r2 does not hold unit A3's image"
ls "$D/ub/new"/A5-*.rad >/dev/null 2>&1 || fail "no backup named after unit A5: $(ls -R "$D/ub")"
ls "$D/ub/new"/A3-*.rad >/dev/null 2>&1 || fail "no backup named after unit A3: $(ls -R "$D/ub")"
grep -F '"unit":"A5"' "$D/retry.log" | grep -qF '"port":"r1"' || fail "the log does not name port r1"

# ---- A dry run: the plan on standard output, nothing sent, nothing made ----
before=$(stat -c %s "$D/r1.rx")
(cd "$D" && run_qor dry program fleet.rad --port r1 --port r2 --units units.csv \
    --backup dry/old --log dry.log --dry-run)
expect_status dry 0
grep -qE "^r1 +/dev/pts/[0-9]+ +A1 +backup,write,verify +272 +5:18 +101 \(channels 2, 3, 5\)$" \
    "$D/dry.stdout" || fail "dry run: no plan for r1: $(cat "$D/dry.stdout")"
grep -qE "^r2 .* A2 .* 102 \(channels 2, 5\), 33 \(channel 3\)$" "$D/dry.stdout" ||
    fail "dry run: no plan for r2: $(cat "$D/dry.stdout")"
expect_stderr dry "units for later rounds: A3, A4, A5"
sleep 0.2
[ "$(stat -c %s "$D/r1.rx")" = "$before" ] || fail "a dry run sent something to the radio"
[ -e "$D/dry" ] || [ -e "$D/dry.log" ] && fail "a dry run made a file"
[ -z "$(ls "$QOR_LOCK_DIR")" ] || fail "a dry run left lock files: $(ls "$QOR_LOCK_DIR")"

# ---- ports: the COM names and who holds what ----
QOR_COM2="$D/r1" run_qor ports ports
expect_status ports 0
grep -qE "^PORT +COM +STATE" "$D/ports.stdout" || fail "ports: no header: $(cat "$D/ports.stdout")"
grep -E "^/dev/pts/[0-9]+ +COM2 " "$D/ports.stdout" | grep -qF "held by process ${SIM_PID[r1]}" ||
    fail "ports: COM2 not shown held by its simulator: $(cat "$D/ports.stdout")"
echo "radio command line, units by name, a dry run and the ports: ok"
