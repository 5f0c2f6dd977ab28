#!/usr/bin/env bash
# Keys 5 and R with an adapter that goes away mid-transfer: the help line
# says the port went away; the program goes on, and another port still
# programs its radio.
QOR=$1
BUILD=$2
. "$(dirname "$0")/tmux_helpers.sh"

# Radio 1 goes away mid-write, radio 3 during the read command.
"$BUILD/qor-radio-sim" --fast --count 3 --link "$E2E_DIR/r" --save "$E2E_DIR/s" \
    --radio 1 --vanish-after 300 --radio 3 --vanish-after 5 >"$E2E_DIR/sim.out" 2>&1 &
SIM=$!
trap 'kill $SIM 2>/dev/null; tmux -L "$E2E_SOCKET" kill-server 2>/dev/null; rm -rf "$E2E_DIR"' EXIT
for ((i = 0; i < 100; i++)); do [ -e "$E2E_DIR/r3" ] && break; sleep 0.05; done
[ -e "$E2E_DIR/r3" ] || fail "the simulator made no links"

start_program 80 25 "QOR_COM1='$E2E_DIR/r1' QOR_COM2='$E2E_DIR/r2' QOR_COM3='$E2E_DIR/r3' '$QOR'"
wait_for "Select the operation which you wish to perform"
tm send-keys -t e2e 5
wait_for "Put radio in programming mode and type a key to start"
tm send-keys -t e2e Enter
wait_for "Port went away (cable unplugged?), type a key to continue" 15
tm send-keys -t e2e Space
wait_for "Select the operation which you wish to perform"
grep -qF "radio 1: gone" "$E2E_DIR/sim.out" || fail "radio 1 did not go: $(cat "$E2E_DIR/sim.out")"

# Another port programs its radio.
tm send-keys -t e2e 8
wait_for "Enter the number of the new COM port, 1-4"
tm send-keys -t e2e 2 Enter
wait_for "Using: COM2"
tm send-keys -t e2e 5
wait_for "Put radio in programming mode and type a key to start"
tm send-keys -t e2e Enter
for ((i = 0; i < 400; i++)); do grep -qF "radio 2: programming 1 complete" "$E2E_DIR/sim.out" && break; sleep 0.05; done
grep -qF "radio 2: programming 1 complete" "$E2E_DIR/sim.out" || fail "radio 2 was not programmed"
wait_for "Select the operation which you wish to perform" 10

# Key R on a radio that goes away while the read command leaves.
tm send-keys -t e2e 8
wait_for "Enter the number of the new COM port, 1-4"
tm send-keys -t e2e 3 Enter
wait_for "Using: COM3"
tm send-keys -t e2e r
wait_for "Put radio in programming mode and type a key to start"
tm send-keys -t e2e Enter
wait_for "Port went away (cable unplugged?), type a key to continue" 15
tm send-keys -t e2e Space
wait_for "Select the operation which you wish to perform"

tm send-keys -t e2e Escape
wait_for "Are you sure?"
tm send-keys -t e2e y
wait_for_exit
[ "$(cat "$E2E_DIR/status")" = 0 ] || fail "exit status $(cat "$E2E_DIR/status")"
echo "radio link, an adapter unplugged: ok"
