#!/usr/bin/env bash
# The radio commands started the ways a script may start them: with
# signals ignored from the start, which stay ignored, and with standard
# error on a pipe whose reader goes away, which stops no radio.
. "$(dirname "$0")/cli_radio_helpers.sh"

start_sim f2 --image "$D/fleet.rad"  # a radio that holds the data file
start_sim f3

# ---- Signals ignored at the start stay ignored: under nohup SIGHUP, in a
# script's background SIGINT (a Ctrl-C meant for another job) ----
before=$(stat -c %s "$D/f2.rx")
nohup "$QOR" verify "$D/fleet.rad" --port "$D/f2" --yes --log "$D/ignored.log" \
    </dev/null >/dev/null 2>"$D/ignored.stderr" &
QOR_BG=$!
for ((i = 0; i < 200; i++)); do [ "$(stat -c %s "$D/f2.rx")" -gt "$before" ] && break; sleep 0.02; done
kill -HUP $QOR_BG
kill -INT $QOR_BG
wait $QOR_BG
status=$?
[ $status = 0 ] || fail "an ignored signal stopped the run: status $status: $(cat "$D/ignored.stderr")"
[ "$(log_count "$D/ignored.log" '"result":"verified"')" = 1 ] || fail "the run did not verify: $(cat "$D/ignored.log")"

# ---- Standard error on a pipe whose reader goes away: the radio is
# programmed to its end, the log gets its line, the status is the radio's ----
{
    "$QOR" program "$D/fleet.rad" --port "$D/f3" --log "$D/pipe.log" "${FAST[@]}" </dev/null 2>&1
    echo $? >"$D/pipe.status"
} | head -n 1 >/dev/null
expect_status pipe 0
[ "$(log_count "$D/pipe.log" '"result":"verified"')" = 1 ] || fail "a closed pipe stopped the radio: $(cat "$D/pipe.log")"
cmp -s "$D/f3.mem" "$D/fleet.rad" || fail "radio f3 does not hold the data file"
[ -z "$(ls "$QOR_LOCK_DIR")" ] || fail "lock files left behind after a closed pipe"
echo "radio command line, signals and a closed pipe: ok"
