#!/usr/bin/env bash
# Units on a terminal: 5 units over 2 ports in three rounds, each round
# started with Enter; each radio holds its unit's IDs and the log names
# every unit and its round.
. "$(dirname "$0")/cli_radio_helpers.sh"

write_units
start_sim r1
start_sim r2

start_program 100 30 "'$QOR' program '$D/fleet.rad' --port '$D/r1' --port '$D/r2' \
    --units '$D/units.csv' --pace 1 --force --log '$D/units.log'"
wait_for "Put the radios in programming mode and press Enter"
tm send-keys -t e2e Enter
wait_for "Connect the next radios and press Enter, q to stop" 30
cmp -s "$D/r1.mem" <(unit_image 101) || fail "round 1: r1 does not hold unit A1's image"
cmp -s "$D/r2.mem" <(unit_image 102 33) || fail "round 1: r2 does not hold unit A2's image"
tm send-keys -t e2e Enter
for ((i = 0; i < 600; i++)); do
    [ "$(tm capture-pane -p -t e2e | grep -cF 'Connect the next radios')" = 2 ] && break
    sleep 0.05
done
cmp -s "$D/r1.mem" <(unit_image 103) || fail "round 2: r1 does not hold unit A3's image"
cmp -s "$D/r2.mem" <(unit_image 104) || fail "round 2: r2 does not hold unit A4's image"
tm send-keys -t e2e Enter
for ((i = 0; i < 600; i++)); do [ -s "$D/status" ] && break; sleep 0.05; done
wait_for_exit
[ "$(cat "$D/status")" = 0 ] || fail "units on a terminal: status $(cat "$D/status")"
cmp -s "$D/r1.mem" <(unit_image 105) || fail "round 3: r1 does not hold unit A5's image"
[ "$(log_count "$D/units.log" '"result":"verified"')" = 5 ] || fail "not five units verified: $(cat "$D/units.log")"
for u in A1 A2 A3 A4 A5; do
    grep -qF "\"unit\":\"$u\"" "$D/units.log" || fail "the log does not name unit $u"
done
grep -F '"unit":"A5"' "$D/units.log" | grep -qF '"round":3' || fail "unit A5 was not in round 3"
echo "radio command line, units in rounds on a terminal: ok"
