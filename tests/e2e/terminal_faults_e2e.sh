#!/usr/bin/env bash
# The real binary on terminals that misbehave: a terminal that goes away, a
# byte the locale cannot decode, a pile of keys the menu does not offer, a
# terminal that cannot move its cursor, narrow windows, and ESC at a window
# too small during a write to the radio.
QOR=$1
BUILD=$2
. "$(dirname "$0")/tmux_helpers.sh"

# The terminal goes away without a hang-up signal reaching the program (it
# runs in a session of its own, so the pty is not its controlling terminal):
# the end of its input is the hang-up, and the program ends with 129.
cat >"$E2E_DIR/lost.sh" <<EOF
exec 3<&0
'$QOR' <&3 3<&- &
echo \$! > '$E2E_DIR/lost.pid'
wait \$!
echo \$? > '$E2E_DIR/lost.status'
EOF
start_program 80 25 "setsid sh '$E2E_DIR/lost.sh'"
wait_for "QOR Programming Software"
tm kill-server
for ((i = 0; i < 100; i++)); do [ -s "$E2E_DIR/lost.status" ] && break; sleep 0.05; done
if [ ! -s "$E2E_DIR/lost.status" ]; then
    pid=$(cat "$E2E_DIR/lost.pid")
    state=$(ps -o stat= -p "$pid" 2>/dev/null)
    kill "$pid"
    echo "FAIL: the program outlived its terminal (state $state)"
    exit 1
fi
[ "$(cat "$E2E_DIR/lost.status")" = 129 ] || fail "exit status $(cat "$E2E_DIR/lost.status") on a lost terminal"

# A byte that is not UTF-8 is one key; the key after it works at once.
start_program 80 25 "'$QOR'"
wait_for "QOR Programming Software"
tm send-keys -t e2e -H e9
tm send-keys -t e2e 1
wait_for "Telquin Programming Software." 3
tm send-keys -t e2e Escape
wait_for "Select the operation which you wish to perform"

# A hundred keys the menu does not offer, then one it does: the beeps do not
# hold it up (held for their 200 ms each, they took 20 seconds).
for ((i = 0; i < 100; i++)); do tm send-keys -t e2e Enter; done
tm send-keys -t e2e 1
wait_for "Telquin Programming Software." 10
tm send-keys -t e2e Escape
wait_for "Select the operation which you wish to perform"
tm send-keys -t e2e Escape
wait_for "Are you sure?"
tm send-keys -t e2e y
wait_for_exit
[ "$(cat "$E2E_DIR/status")" = 0 ] || fail "exit status $(cat "$E2E_DIR/status")"

# Under the C locale the two bytes of an e-acute are two keys the name
# line does not take, and the rest of the name goes on being typed.
start_program 80 25 "LC_ALL=C '$QOR'"
wait_for "QOR Programming Software"
tm send-keys -t e2e 7
wait_for "'R' to Read"
tm send-keys -t e2e Enter
wait_for "Enter filename and (optional) path"
tm send-keys -t e2e -l "café.rad"
wait_for "Enter Filename: caf.rad" 3
tm kill-server

# A terminal that cannot move its cursor is refused in one line.
E2E_TERM=dumb start_program 80 25 "'$QOR' 2>&1"
wait_for_exit
[ "$(cat "$E2E_DIR/status")" = 1 ] || fail "exit status $(cat "$E2E_DIR/status") on a dumb terminal"
expect_text 1 1 "qor: this program needs a terminal that can move the cursor"
tm kill-server

# The size notice fits narrow windows, its words wrapped.
start_program 60 25 "'$QOR'"
wait_for "Please enlarge the window."
expect_text 1 1 "This program needs a terminal of at least 80 columns and 25"
expect_text 1 2 "rows."
expect_text 1 3 "Please enlarge the window."
tm resize-window -t e2e -x 20 -y 25
wait_for "window."
for line in "1 This program needs a" "2 terminal of at least" "3 80 columns and 25" "4 rows." \
    "5 Please enlarge the" "6 window."; do
    expect_text 1 "${line%% *}" "${line#* }"
done
tm kill-server

# ESC while the window is too small still stops a write to the radio.
start_sim
start_program 80 25 "QOR_COM1='$E2E_DIR/com1' '$QOR'"
wait_for "Select the operation which you wish to perform"
tm send-keys -t e2e 5
wait_for "Put radio in programming mode and type a key to start"
tm send-keys -t e2e Enter
wait_for "Programming Radio,"
tm resize-window -t e2e -x 60 -y 20
wait_for "Please enlarge the window."
tm send-keys -t e2e Escape
sleep 0.5
tm resize-window -t e2e -x 80 -y 25
wait_for "Select the operation which you wish to perform" 30
sleep 0.5
grep -q "complete" "$E2E_DIR/sim.out" && fail "the write went on to the end: $(cat "$E2E_DIR/sim.out")"
[ -e "$E2E_DIR/radio.sav" ] && fail "the radio was programmed"
tm send-keys -t e2e Escape
wait_for "Are you sure?"
tm send-keys -t e2e y
wait_for_exit
[ "$(cat "$E2E_DIR/status")" = 0 ] || fail "exit status $(cat "$E2E_DIR/status")"
echo "terminal faults end-to-end: ok"
