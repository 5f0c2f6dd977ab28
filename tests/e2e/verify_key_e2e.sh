#!/usr/bin/env bash
# Key V with the real binary and the simulated radio: the data programmed
# with '5' and verified with 'V' on a sound radio, then on one whose memory
# keeps a bit of the time-out timer flipped (--corrupt 2), which the verify
# names; the main menu back after a key each time.
QOR=$1
BUILD=$2
. "$(dirname "$0")/tmux_helpers.sh"

# Two radios from one simulator: $E2E_DIR/r1 sound, $E2E_DIR/r2 corrupt.
"$BUILD/qor-radio-sim" --fast --count 2 --link "$E2E_DIR/r" --radio 2 --corrupt 2 \
    >"$E2E_DIR/sim.out" 2>&1 &
SIM=$!
trap 'kill $SIM 2>/dev/null; tmux -L "$E2E_SOCKET" kill-server 2>/dev/null; rm -rf "$E2E_DIR"' EXIT
for ((i = 0; i < 100; i++)); do [ -e "$E2E_DIR/r2" ] && break; sleep 0.05; done
[ -e "$E2E_DIR/r1" ] && [ -e "$E2E_DIR/r2" ] || fail "the simulator made no links: $(cat "$E2E_DIR/sim.out")"

# program_and_verify RADIO: starts the program on RADIO as COM1, programs
# the radio and starts the verify.
program_and_verify() {
    start_program 80 25 "QOR_COM1='$E2E_DIR/$1' '$QOR'"
    wait_for "Select the operation which you wish to perform"
    expect_text 42 12 "V - Verify the radio against the data"
    tm send-keys -t e2e 5
    wait_for "Put radio in programming mode and type a key to start"
    tm send-keys -t e2e Enter
    wait_for "Select the operation which you wish to perform" 15
    tm send-keys -t e2e v
    wait_for "Put radio in programming mode and type a key to start"
    tm send-keys -t e2e Enter
}

quit_program() {
    tm send-keys -t e2e Escape
    wait_for "Are you sure?"
    tm send-keys -t e2e y
    wait_for_exit
    [ "$(cat "$E2E_DIR/status")" = 0 ] || fail "exit status $(cat "$E2E_DIR/status")"
}

program_and_verify r1
wait_for "Radio verified, 48 bytes as in the data, type a key to continue" 15
tm send-keys -t e2e Space
wait_for "Select the operation which you wish to perform"
expect_text 42 12 "V - Verify the radio against the data"
quit_program

program_and_verify r2
wait_for "Radio differs: 1 byte, first Time out timer (radio " 15
expect_text 1 25 "Radio differs: 1 byte, first Time out timer (radio 70, data 60), type a key"
tm send-keys -t e2e Space
wait_for "Select the operation which you wish to perform"
quit_program
echo "verify key end-to-end: ok"
