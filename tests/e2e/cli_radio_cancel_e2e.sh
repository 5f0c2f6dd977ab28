#!/usr/bin/env bash
# A run that does not end as planned: a radio pulled mid-write while the
# other three go on, and Ctrl-C, after which every port is put back, the
# log says cancelled and the status is 130.
. "$(dirname "$0")/cli_radio_helpers.sh"

# ---- A radio pulled mid-write; the other three go on ----
start_fleet p 4 --radio 4 --vanish-after 300
run_qor pulled program "$D/fleet.rad" --port "$D/p1" --port "$D/p2" --port "$D/p3" \
    --port "$D/p4" --log "$D/pulled.log" "${FAST[@]}"
expect_status pulled 1
expect_stderr pulled "the radio is not completely programmed"
[ "$(log_count "$D/pulled.log" '"result":"verified"')" = 3 ] || fail "the others did not verify: $(cat "$D/pulled.log")"
grep -F "\"port\":\"$D/p4\"" "$D/pulled.log" | grep -qF '"result":"unplugged","phase":"write"' ||
    fail "the pulled radio is not logged as unplugged: $(cat "$D/pulled.log")"

# ---- Ctrl-C: every port put back, the log says cancelled, 130 ----
start_sim r3
start_sim r4
# With job control, as a terminal's shell starts a command: a script's
# background job would otherwise start with SIGINT ignored.
set -m
"$QOR" program "$D/fleet.rad" --port "$D/r3" --port "$D/r4" --yes --log "$D/cancel.log" \
    </dev/null >/dev/null 2>"$D/cancel.stderr" &
QOR_BG=$!
set +m
for ((i = 0; i < 200; i++)); do [ -s "$D/r4.rx" ] && break; sleep 0.02; done
sleep 0.3
kill -INT $QOR_BG
wait $QOR_BG
status=$?
[ $status = 130 ] || fail "Ctrl-C gave status $status: $(cat "$D/cancel.stderr")"
[ "$(log_count "$D/cancel.log" '"result":"cancelled"')" = 2 ] || fail "the log does not say cancelled: $(cat "$D/cancel.log")"
[ -z "$(ls "$QOR_LOCK_DIR")" ] || fail "lock files left behind after Ctrl-C"
# The port is free again: a verify opens it (the radio, left with half a
# record, does not answer the first read).
run_qor after_cancel verify "$D/fleet.rad" --port "$D/r3" --yes
expect_status after_cancel 1
grep -qF "not available" "$D/after_cancel.stderr" && fail "the port was not let go: $(cat "$D/after_cancel.stderr")"
expect_stderr after_cancel "$D/r3: verify"
echo "radio command line, a radio pulled and Ctrl-C: ok"
