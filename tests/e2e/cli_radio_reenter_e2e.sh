#!/usr/bin/env bash
# Radios that leave programming mode after a write: without --reenter the
# read-back gets no answer and the radio is written, not verified (status
# 1, told to put it in programming mode again and run qor verify); with
# --reenter the program asks once after the round's writes, and the
# read-back verifies; without a terminal --reenter is refused.
. "$(dirname "$0")/cli_radio_helpers.sh"

# ---- Without --reenter: written, not verified ----
start_fleet w 2 --leave-after-write
run_qor plain program "$D/fleet.rad" -p "$D/w1" -p "$D/w2" --log "$D/plain.log" "${FAST[@]}"
expect_status plain 1
[ "$(log_count "$D/plain.log" '"result":"written, not verified","phase":"verify"')" = 2 ] ||
    fail "the radios are not logged as written, not verified: $(cat "$D/plain.log")"
expect_stderr plain "$D/w1: verify: no answer from the radio after the write"
expect_stderr plain "put it in programming mode again and run qor verify $D/fleet.rad --port $D/w1"
cmp -s "$D/w.mem1" "$D/fleet.rad" || fail "radio 1 was not written"
# Put back in programming mode, the radios verify as the message says.
kill -USR1 "${SIM_PID[w]}"
for ((i = 0; i < 100; i++)); do
    [ "$(grep -c 'in programming mode again' "$D/w.out")" = 2 ] && break
    sleep 0.05
done
run_qor later verify "$D/fleet.rad" -p "$D/w1" -p "$D/w2" --yes
expect_status later 0
stop_sim w

# ---- --reenter without a terminal: refused before any port opens ----
start_sim n --leave-after-write
run_qor no_terminal program "$D/fleet.rad" -p "$D/n" --reenter "${FAST[@]}"
expect_status no_terminal 2
expect_stderr no_terminal "qor: program: --reenter: standard input is not a terminal"
[ ! -s "$D/n.rx" ] || fail "--reenter without a terminal sent to the radio"
run_qor with_no_verify program "$D/fleet.rad" -p "$D/n" --reenter --no-verify "${FAST[@]}"
expect_status with_no_verify 2
stop_sim n

# ---- --reenter on a terminal: asked once after the writes ----
# The third radio goes away mid-write; the question waits for it, and the
# other two are read back after it.
start_fleet t 3 --leave-after-write --radio 3 --vanish-after 300
start_program 100 30 "'$QOR' program '$D/fleet.rad' -p '$D/t1' -p '$D/t2' -p '$D/t3' --reenter \
    --pace 1 --force --log '$D/reenter.log'"
wait_for "Put the radios in programming mode and press Enter"
tm send-keys -t e2e Enter
wait_for "Put the radios in programming mode again for the read-back and press Enter" 30
[ "$(grep -c 'left programming mode' "$D/t.out")" = 2 ] || fail "the radios were not both written first"
grep -q "read 1" "$D/t.out" && fail "a radio was read back before the question"
kill -USR1 "${SIM_PID[t]}"
for ((i = 0; i < 100; i++)); do
    [ "$(grep -c 'in programming mode again' "$D/t.out")" = 2 ] && break
    sleep 0.05
done
tm send-keys -t e2e Enter
for ((i = 0; i < 600; i++)); do [ -s "$D/status" ] && break; sleep 0.05; done
wait_for_exit
[ "$(cat "$D/status")" = 1 ] || fail "--reenter: status $(cat "$D/status")"
[ "$(log_count "$D/reenter.log" '"result":"verified"')" = 2 ] || fail "not both verified: $(cat "$D/reenter.log")"
grep -F "\"port\":\"$D/t3\"" "$D/reenter.log" | grep -qF '"result":"unplugged"' ||
    fail "the third radio is not unplugged: $(cat "$D/reenter.log")"
[ "$(tm capture-pane -p -t e2e | grep -cF 'programming mode again')" = 1 ] || fail "not asked exactly once"
stop_sim t

# ---- The end of input at the question: no radio is read back ----
start_sim e --leave-after-write
start_program 100 30 "'$QOR' program '$D/fleet.rad' -p '$D/e' --reenter --pace 1 --force \
    --log '$D/eof.log'"
wait_for "Put the radios in programming mode and press Enter"
tm send-keys -t e2e Enter
wait_for "Put the radios in programming mode again for the read-back and press Enter" 30
tm send-keys -t e2e C-d
for ((i = 0; i < 600; i++)); do [ -s "$D/status" ] && break; sleep 0.05; done
wait_for_exit
[ "$(cat "$D/status")" = 1 ] || fail "end of input at the question: status $(cat "$D/status")"
grep -qF '"result":"written, not verified","phase":"verify","detail":"verify: not started' "$D/eof.log" ||
    fail "end of input at the question: $(cat "$D/eof.log")"
grep -q "read 1" "$D/e.out" && fail "a radio was read back after the end of input"
echo "radio command line, radios that leave programming mode: ok"
