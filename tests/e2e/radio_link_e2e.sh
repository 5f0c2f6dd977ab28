#!/usr/bin/env bash
# The real binary with the simulated radio: program it ('5'), save the data
# file ('6'), read the radio back ('R') and save again; the main screen back
# each time, and the radio's memory equal to the image the program built (its
# dump file) and to the data file before and after the read.
QOR=$1
BUILD=$2
. "$(dirname "$0")/tmux_helpers.sh"

start_sim --fast

start_program 80 25 "QOR_COM1='$E2E_DIR/com1' '$QOR'"
wait_for "Select the operation which you wish to perform"
tm send-keys -t e2e 5
wait_for "Put radio in programming mode and type a key to start"
tm send-keys -t e2e Enter
wait_for "Programming Radio,"
for ((i = 0; i < 400; i++)); do [ -s "$E2E_DIR/radio.sav" ] && break; sleep 0.05; done
[ -s "$E2E_DIR/radio.sav" ] || fail "the radio was never programmed"
wait_for "Select the operation which you wish to perform" 10
grep -q "programming 1 complete" "$E2E_DIR/sim.out" || fail "simulator: $(cat "$E2E_DIR/sim.out")"

# The radio's memory against the image in the dump, byte for byte.
dump_bytes=$(awk '{ printf "%s", $2 }' "$E2E_DIR/eeprom.dum" | tr -d '\r')
radio_bytes=$(od -An -v -tx1 "$E2E_DIR/radio.sav" | tr -d ' \n' | tr a-f A-F)
[ ${#radio_bytes} = 4096 ] || fail "the radio's memory is not 2048 bytes"
[ "$dump_bytes" = "$radio_bytes" ] || fail "the radio's memory differs from the image"

# The data file holds what the radio holds.
tm send-keys -t e2e 6
wait_for "'W' writes to disk"
tm send-keys -t e2e W
wait_for "Select the operation which you wish to perform"
cmp -s "$E2E_DIR/radio.rad" "$E2E_DIR/radio.sav" || fail "the data file differs from the radio's memory"

tm send-keys -t e2e r
wait_for "Put radio in programming mode and type a key to start"
tm send-keys -t e2e Enter
wait_for "Read from radio complete, type a key to continue" 15
tm send-keys -t e2e Space
wait_for "Select the operation which you wish to perform"
expect_text 55 16 "Using: COM1"

# Read back and saved again: still the radio's memory, byte for byte.
rm -f "$E2E_DIR/radio.rad"
tm send-keys -t e2e 6
wait_for "'W' writes to disk"
tm send-keys -t e2e W
wait_for "Select the operation which you wish to perform"
cmp -s "$E2E_DIR/radio.rad" "$E2E_DIR/radio.sav" || fail "the read-back data file differs from the radio"

tm send-keys -t e2e Escape
wait_for "Are you sure?"
tm send-keys -t e2e y
wait_for_exit
[ "$(cat "$E2E_DIR/status")" = 0 ] || fail "exit status $(cat "$E2E_DIR/status")"
echo "radio link end-to-end: ok"
