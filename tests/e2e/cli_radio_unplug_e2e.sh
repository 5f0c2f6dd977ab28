#!/usr/bin/env bash
# An adapter unplugged mid-transfer: told as the device gone, naming the
# port and its device, logged as unplugged, while the other port goes on.
. "$(dirname "$0")/cli_radio_helpers.sh"

# ---- Two radios by their COM names; the second goes away mid-write ----
start_fleet u 2 --radio 2 --vanish-after 300
QOR_COM3=$D/u1 QOR_COM4=$D/u2 run_qor unplugged program "$D/fleet.rad" -p COM3 -p COM4 \
    --log "$D/unplugged.log" --json "${FAST[@]}"
expect_status unplugged 1
grep -qE '^qor: COM4 \(/dev/pts/[0-9]+\): the device went away \(cable unplugged\?\) in the write after [0-9]+ of 272 bytes; the radio is not completely programmed$' \
    "$D/unplugged.stderr" || fail "the unplugged radio is not told as such: $(cat "$D/unplugged.stderr")"
grep -qF "line lost" "$D/unplugged.stderr" "$D/unplugged.log" && fail "an unplugged radio told as a lost line"
grep -F '"port":"COM3"' "$D/unplugged.log" | grep -qF '"result":"verified"' ||
    fail "the other radio did not verify: $(cat "$D/unplugged.log")"
grep -F '"port":"COM4"' "$D/unplugged.log" | grep -qF '"result":"unplugged","phase":"write"' ||
    fail "the unplugged radio is not logged as unplugged: $(cat "$D/unplugged.log")"
cmp -s <(sort "$D/unplugged.log") <(sort "$D/unplugged.stdout") || fail "--json and the log differ"
cmp -s "$D/u.mem1" "$D/fleet.rad" || fail "the other radio was not programmed"

# ---- A verify whose device goes away during the read command ----
start_sim v --vanish-after 5
run_qor gone_in_verify verify "$D/fleet.rad" -p "$D/v" --yes --log "$D/verify.log"
expect_status gone_in_verify 1
expect_stderr gone_in_verify "): the device went away (cable unplugged?) in the verify"
grep -qF '"result":"unplugged","phase":"verify"' "$D/verify.log" ||
    fail "the verify is not logged as unplugged: $(cat "$D/verify.log")"
echo "radio command line, an adapter unplugged: ok"
