#!/usr/bin/env bash
# The simulated radio as a fleet: three radios from one process, each on its
# own link with its own memory, saved image and faults. A byte record written
# to each is kept and read back (radio 2 keeps it with one bit flipped, radio
# 3 stops answering reads once programmed), and a fourth radio that goes away
# mid-write takes its link with it while the others carry on.
set -u
BUILD=$2
DIR=$(mktemp -d)
SIM=
cleanup() {
    [ -n "$SIM" ] && kill "$SIM" 2>/dev/null && wait "$SIM" 2>/dev/null
    rm -rf "$DIR"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    echo "--- simulator ---"
    cat "$DIR/out" 2>/dev/null
    exit 1
}

"$BUILD/qor-radio-sim" --fast --count 4 --link "$DIR/r" --save "$DIR/s" \
    --radio 2 --corrupt 0x21 --radio 3 --no-read-answer --radio 4 --vanish-after 10 \
    >"$DIR/out" 2>&1 &
SIM=$!
for ((i = 0; i < 100; i++)); do [ -e "$DIR/r4" ] && break; sleep 0.05; done
for k in 1 2 3 4; do [ -e "$DIR/r$k" ] || fail "no link r$k"; done
[ "$(grep -c '^/dev/' "$DIR/out")" = 4 ] || fail "not one device line per radio"

# wait_line TEXT: until the simulator has said TEXT.
wait_line() {
    for ((i = 0; i < 100; i++)); do grep -qF -- "$1" "$DIR/out" && return 0; sleep 0.05; done
    fail "the simulator never said: $1"
}

# read_radio K: the records radio K answers a read with (nothing in 1 s: none).
read_radio() {
    exec 3<>"$DIR/r$1"
    printf '\rCCCC00\r' >&3
    timeout 1 cat <&3 | tr '\r' '\n' >"$DIR/read$1"
    exec 3>&-
}

for k in 1 2 3; do
    printf '0021AB\r0000MB\r0000MB\r' >"$DIR/r$k"
    wait_line "radio $k: programming 1 complete, 1 records in all"
done
# The simulator says a programming is complete just before it saves the
# memory: the saved image may come a moment after the line.
for k in 1 2 3; do
    for ((i = 0; i < 100; i++)); do [ -s "$DIR/s$k" ] && break; sleep 0.05; done
    [ -s "$DIR/s$k" ] || fail "radio $k saved no memory"
done
saved_byte() { od -An -tx1 -j 33 -N 1 "$DIR/s$1" | tr -d ' '; }
[ "$(saved_byte 1)" = ab ] || fail "radio 1 keeps $(saved_byte 1) at 0x21"
[ "$(saved_byte 2)" = aa ] || fail "radio 2 keeps $(saved_byte 2) at 0x21, not one bit off"
[ "$(saved_byte 3)" = ab ] || fail "radio 3 keeps $(saved_byte 3) at 0x21"

# The memory stays from the write to the read after it.
read_radio 1
[ "$(wc -l <"$DIR/read1")" = 2048 ] || fail "radio 1 answered $(wc -l <"$DIR/read1") records"
grep -qx 0021AB "$DIR/read1" || fail "radio 1 did not give back what it was written"
read_radio 2
grep -qx 0021AA "$DIR/read2" || fail "radio 2 did not give back its corrupted byte"
read_radio 3
[ ! -s "$DIR/read3" ] || fail "radio 3 answered a read after it was programmed"
wait_line "radio 3: read 1 not answered"

# Radio 4 goes away after ten characters; the rest stay.
printf '0000C5\r0001' >"$DIR/r4" 2>/dev/null
wait_line "radio 4: gone"
[ ! -e "$DIR/r4" ] || fail "radio 4's link outlived the radio"
read_radio 1
grep -qx 0021AB "$DIR/read1" || fail "radio 1 stopped when radio 4 went"
kill -0 "$SIM" || fail "the simulator ended with one radio"
echo "radio simulator fleet end-to-end: ok"
