#!/usr/bin/env bash
# A fleet of four radios of one simulator, one of them worn: three are
# programmed and verified, the worn one's mismatch is named; the log has a
# line per radio, each radio's old memory is backed up, the trace shows
# what went over the line; verify then passes the radio that holds the
# file and fails the worn one.
. "$(dirname "$0")/cli_radio_helpers.sh"

image_of "c5" >"$D/old.rad"  # what f1 held before, for the backup
mkdir "$D/backups"
start_fleet f 4 --radio 1 --image "$D/old.rad" --radio 4 --corrupt 0x39
run_qor fleet program "$D/fleet.rad" --port "$D/f1" --port "$D/f2" --port "$D/f3" \
    --port "$D/f4" --log "$D/fleet.log" --trace "$D/fleet.trace" --backup "$D/backups" \
    "${FAST[@]}"
expect_status fleet 1
expect_stderr fleet "verify mismatch: 1 byte of 272 differs from $D/fleet.rad"
expect_stderr fleet "0x0039 channel 1 Transmit Frequency: radio 450.8250, file 450.0250"
[ "$(wc -l <"$D/fleet.log")" = 4 ] || fail "the log has not one line per radio: $(cat "$D/fleet.log")"
[ "$(log_count "$D/fleet.log" '"result":"verified"')" = 3 ] || fail "not three verified"
grep -F "\"port\":\"$D/f4\"" "$D/fleet.log" | grep -qF '"result":"verify mismatch","phase":"verify","address":"0x0039"' ||
    fail "the log does not name f4's mismatch: $(cat "$D/fleet.log")"
sum=$(sha256sum <"$D/fleet.rad" | cut -d' ' -f1)
[ "$(log_count "$D/fleet.log" "\"sha256\":\"$sum\"")" = 4 ] || fail "the log's SHA-256 is not the file's"
for k in 1 2 3; do
    cmp -s "$D/f.mem$k" "$D/fleet.rad" || fail "radio f$k does not hold the data file"
done
backup=$(ls "$D/backups"/*-f1.rad)
cmp -s "$backup" "$D/old.rad" || fail "f1's backup is not what it held"
[ "$(ls "$D/backups" | wc -l)" = 4 ] || fail "not one backup per radio"
grep -qE "^ +[0-9]+\.[0-9]{6} $D/f2 > 30 '0'$" "$D/fleet.trace" || fail "the trace lacks a sent character"
grep -qE "^ +[0-9]+\.[0-9]{6} $D/f2 < 0D CR$" "$D/fleet.trace" || fail "the trace lacks a received one"
grep -qF "$D/f3 wait 1 ms" "$D/fleet.trace" || fail "the trace lacks the waits"
grep -qF "$D/f3 timed out after" "$D/fleet.trace" || fail "the trace lacks the time-out"
[ -z "$(ls "$QOR_LOCK_DIR")" ] || fail "lock files left behind: $(ls "$QOR_LOCK_DIR")"

# verify: the radio that holds the file and the worn one.
run_qor verify_same verify "$D/fleet.rad" --port "$D/f2" --yes
expect_status verify_same 0
run_qor verify_worn verify "$D/fleet.rad" --port "$D/f4" --yes --log "$D/verify.log"
expect_status verify_worn 1
expect_stderr verify_worn "0x0039 channel 1 Transmit Frequency"
grep -qF '"command":"verify"' "$D/verify.log" || fail "verify wrote no log line"
echo "radio command line, a fleet with a worn radio: ok"
