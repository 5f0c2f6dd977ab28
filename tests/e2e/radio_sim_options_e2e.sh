#!/usr/bin/env bash
# The simulated radio's command line and its saved memory: every usage error
# names the option at fault (status 2, then the usage), --help wins wherever
# it stands, and --save replaces its file safely: a link planted beside it is
# never followed, a link at the name itself keeps pointing at the file it
# names.
set -u
BUILD=$2
SIM=$BUILD/qor-radio-sim
DIR=$(mktemp -d)
PID=
cleanup() {
    [ -n "$PID" ] && kill "$PID" 2>/dev/null && wait "$PID" 2>/dev/null
    rm -rf "$DIR"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}

# Arguments (one word each, split on |), then the first line it must say.
usage_errors=(
    '--bogus|qor-radio-sim: --bogus: no such option'
    'radio.rad|qor-radio-sim: "radio.rad": not an option (the simulator takes options only)'
    '--link|qor-radio-sim: --link: needs a path'
    '--fast|--save|qor-radio-sim: --save: needs a file'
    '--baud|fast|qor-radio-sim: --baud: "fast" is not a speed in baud (1 or more)'
    '--baud|0|qor-radio-sim: --baud: "0" is not a speed in baud (1 or more)'
    '--count|65|qor-radio-sim: --count: "65" is not a number of radios from 1 to 64'
    '--count| 2|qor-radio-sim: --count: " 2" is not a number of radios from 1 to 64'
    '--radio|0|--silent|qor-radio-sim: --radio: "0" is not a radio number (1 or more)'
    '--radio|2|--silent|qor-radio-sim: --radio 2: there is one radio without --count'
    '--count|2|--radio|3|--silent|qor-radio-sim: --radio 3: there are 2 radios'
    '--corrupt|2048|qor-radio-sim: --corrupt: "2048" is not an address from 0 to 2047 (decimal or 0x hex)'
    '--corrupt|0x|qor-radio-sim: --corrupt: "0x" is not an address from 0 to 2047 (decimal or 0x hex)'
    '--stop-after|-1|qor-radio-sim: --stop-after: "-1" is not a number of records (0 or more)'
    '--vanish-after|ten|qor-radio-sim: --vanish-after: "ten" is not a number of characters (0 or more)'
    '--image|qor-radio-sim: --image: needs a 2048-byte image file'
)
for c in "${usage_errors[@]}"; do
    IFS='|' read -r -a words <<<"$c"
    expected=${words[-1]}
    unset 'words[-1]'
    "$SIM" "${words[@]}" </dev/null >"$DIR/out" 2>"$DIR/err"
    status=$?
    [ $status = 2 ] || fail "${words[*]}: status $status, not 2"
    [ "$(head -n 1 "$DIR/err")" = "$expected" ] ||
        fail "${words[*]}: said \"$(head -n 1 "$DIR/err")\", not \"$expected\""
    grep -q '^usage: qor-radio-sim' "$DIR/err" || fail "${words[*]}: no usage after the message"
    [ ! -s "$DIR/out" ] || fail "${words[*]}: wrote on standard output"
done

# --help (or -h) shows the usage on standard output wherever it stands, and
# starts no radio.
for args in "--help" "-h" "--fast --help" "--count 3 --radio 2 --silent -h" "--baud 300 --help"; do
    # shellcheck disable=SC2086
    "$SIM" $args </dev/null >"$DIR/out" 2>"$DIR/err"
    status=$?
    [ $status = 0 ] || fail "$args: status $status, not 0"
    grep -q '^usage: qor-radio-sim' "$DIR/out" || fail "$args: no usage on standard output"
    [ ! -s "$DIR/err" ] || fail "$args: said $(cat "$DIR/err")"
done
"$SIM" --help >/dev/full 2>/dev/null
[ $? = 2 ] || fail "--help to a full device did not fail"

# start_sim SAVE: a simulator with its memory saved to SAVE.
start_sim() {
    rm -f "$DIR/r" "$DIR/sim.out"
    "$SIM" --fast --link "$DIR/r" --save "$1" >"$DIR/sim.out" 2>&1 &
    PID=$!
    for ((i = 0; i < 100; i++)); do [ -e "$DIR/r" ] && return 0; sleep 0.05; done
    fail "no link from the simulator"
}
stop_sim() {
    kill "$PID" && wait "$PID" 2>/dev/null
    PID=
}
# program_and_wait FILE: one programming (0x21 = AB), until FILE holds it.
program_and_wait() {
    printf '0021AB\r0000MB\r0000MB\r' >"$DIR/r"
    for ((i = 0; i < 100; i++)); do
        [ "$(od -An -tx1 -j 33 -N 1 "$1" 2>/dev/null | tr -d ' ')" = ab ] && return 0
        sleep 0.05
    done
    fail "the memory never reached $1: $(cat "$DIR/sim.out")"
}

# A link planted where a careless save would write its temporary file.
printf 'keep me' >"$DIR/victim"
ln -s "$DIR/victim" "$DIR/saved.rad.tmp"
start_sim "$DIR/saved.rad"
program_and_wait "$DIR/saved.rad"
stop_sim
[ "$(cat "$DIR/victim")" = "keep me" ] || fail "the save wrote through a planted link"
[ -L "$DIR/saved.rad.tmp" ] || fail "the planted link was moved"
[ ! -L "$DIR/saved.rad" ] || fail "the saved memory is a link"
[ "$(stat -c %s "$DIR/saved.rad")" = 2048 ] || fail "the saved memory is not 2048 bytes"

# --save naming a link: the link stays, the file it names holds the memory.
printf 'old' >"$DIR/memory.rad"
ln -s "$DIR/memory.rad" "$DIR/link.rad"
start_sim "$DIR/link.rad"
program_and_wait "$DIR/memory.rad"
stop_sim
[ -L "$DIR/link.rad" ] || fail "the link at the save's name was replaced"
[ "$(stat -c %s "$DIR/memory.rad")" = 2048 ] || fail "the linked file does not hold the memory"

# Nothing left behind but what was named.
leftovers=$(find "$DIR" -name '.qor_save_*')
[ -z "$leftovers" ] || fail "temporary files left: $leftovers"
echo "radio simulator options and saves end-to-end: ok"
