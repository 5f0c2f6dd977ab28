#!/usr/bin/env bash
# The radio commands of the real binary against simulated radios: a fleet
# with one worn radio, a radio pulled mid-write, units over two ports in
# rounds on a terminal, a retry of units by name, backup, trace, log, read
# and verify, a dry run, Ctrl-C, signals ignored from the start, a closed
# pipe on standard error, and the refusals that come before any port is
# opened.
QOR=$1
BUILD=$2
SIM=$BUILD/qor-radio-sim
. "$(dirname "$0")/tmux_helpers.sh"
D=$E2E_DIR
export QOR_LOCK_DIR=$D/locks
mkdir -p "$QOR_LOCK_DIR"
declare -A SIM_PID=()
trap 'for p in "${SIM_PID[@]}"; do kill "$p" 2>/dev/null; done
      tmux -L "$E2E_SOCKET" kill-server 2>/dev/null; rm -rf "$D"' EXIT

# The fleet template: channel 1 conventional (450.0125 / 450.0250 MHz),
# channels 2, 3 and 5 trunked with LTR ID 7 (ID bytes at 0x41, 0x51, 0x71),
# channel 4 conventional, system 1; 272 bytes are sent.
TEMPLATE=c50106b105c0012601ff800008010a011200563900050a0a000000ff08ffffffffffffffffffffffffff\
ffffffffffff00ffffffffffff4002324401f65200001b07020000000140ffffffffffffffff1b07030000000140\
ffffffffffffffff00ffffffffffff40023a5001f84000001b07050000000140ffffffffffffffff023f04020934\
023f08020938023f0c02093c
# The 2048-byte image of HEX, the rest erased.
image_of() {
    local hex=$1 bytes
    bytes=$(printf '%s' "$hex" | sed 's/../\\x&/g')
    {
        printf '%b' "$bytes"
        head -c $((2048 - ${#hex} / 2)) /dev/zero | tr '\0' '\377'
    }
}
image_of "$TEMPLATE" >"$D/fleet.rad"
# The template with its trunked channels' LTR ID set: unit_image ID [CH3_ID].
unit_image() {
    local id=$1 id3=${2:-$1} hex=$TEMPLATE
    hex=${hex:0:130}$(printf %02x "$id")${hex:132}
    hex=${hex:0:162}$(printf %02x "$id3")${hex:164}
    hex=${hex:0:226}$(printf %02x "$id")${hex:228}
    image_of "$hex"
}

# start_sim NAME [FAULTS...]: a radio on $D/NAME, its memory saved to
# $D/NAME.mem after every programming and each byte it receives in
# $D/NAME.rx.
start_sim() {
    local name=$1 i
    shift
    "$SIM" --fast --link "$D/$name" --save "$D/$name.mem" --log "$D/$name.rx" "$@" \
        >"$D/$name.out" 2>&1 &
    SIM_PID[$name]=$!
    for ((i = 0; i < 100; i++)); do [ -e "$D/$name" ] && return 0; sleep 0.05; done
    fail "the simulator made no link $D/$name"
}
# start_fleet NAME N [OPTIONS...]: N radios of one simulator on $D/NAME1 ...,
# their memories in $D/NAME.mem1 ... and what they receive in $D/NAME.rx1 ...
start_fleet() {
    local name=$1 count=$2 i
    shift 2
    "$SIM" --fast --count "$count" --link "$D/$name" --save "$D/$name.mem" --log "$D/$name.rx" \
        "$@" >"$D/$name.out" 2>&1 &
    SIM_PID[$name]=$!
    for ((i = 0; i < 100; i++)); do [ -e "$D/$name$count" ] && return 0; sleep 0.05; done
    fail "the simulator made no link $D/$name$count"
}
stop_sim() {
    kill "${SIM_PID[$1]}" 2>/dev/null
    wait "${SIM_PID[$1]}" 2>/dev/null
    unset "SIM_PID[$1]"
}
# run_qor NAME ARGS...: the program without a terminal; status in $D/NAME.status.
run_qor() {
    local name=$1
    shift
    "$QOR" "$@" </dev/null >"$D/$name.stdout" 2>"$D/$name.stderr"
    echo $? >"$D/$name.status"
}
expect_status() {
    local got
    got=$(cat "$D/$1.status")
    [ "$got" = "$2" ] || fail "$1: status $got, expected $2; stderr: $(cat "$D/$1.stderr")"
}
expect_stderr() {
    grep -qF -- "$2" "$D/$1.stderr" || fail "$1: stderr lacks '$2': $(cat "$D/$1.stderr")"
}
# log_count LOG TEXT: lines of the log holding TEXT.
log_count() { grep -cF -- "$2" "$1"; }
FAST=(--pace 1 --force --yes)

# ---- Refusals, before any port is opened ----
start_sim idle
run_qor slow_pace program "$D/fleet.rad" --port "$D/idle" --pace 10 --yes
expect_status slow_pace 2
expect_stderr slow_pace "--pace 10: below the 30 ms the radio needs"
run_qor no_terminal program "$D/fleet.rad" --port "$D/idle"
expect_status no_terminal 2
expect_stderr no_terminal "give --yes"
printf 'unit,ltr_id\n101,12\n102,250\n' >"$D/bad_units.csv"
run_qor bad_units program "$D/fleet.rad" --port "$D/idle" --units "$D/bad_units.csv" \
    --log "$D/refused.log" "${FAST[@]}"
expect_status bad_units 2
expect_stderr bad_units "bad_units.csv:3:2: ltr_id \"250\": outside 0 to 249"
run_qor not_a_port program "$D/fleet.rad" --port ttyUSB0 --yes
expect_status not_a_port 2
(cd "$D" && run_qor log_dash verify "$D/fleet.rad" --port "$D/idle" --log - --yes)
expect_status log_dash 2
expect_stderr log_dash "--log: names the file the log is appended to"
[ -e "$D/-" ] && fail "--log - made a file named -"
run_qor both_stdout read --port "$D/idle" -o - --trace - --yes
expect_status both_stdout 2
expect_stderr both_stdout "the image and the trace cannot both go to standard output"
sleep 0.2
[ -s "$D/idle.rx" ] && fail "a refused command sent something to the radio"
[ -s "$D/refused.log" ] && fail "a refused command wrote to the log"

# ---- Four radios of one simulator, one of them worn: three verified, one
# mismatch ----
image_of "c5" >"$D/old.rad"  # what f1 held before, for the backup
mkdir "$D/backups"
start_fleet f 4 --radio 1 --image "$D/old.rad" --radio 4 --corrupt 0x39
run_qor fleet program "$D/fleet.rad" --port "$D/f1" --port "$D/f2" --port "$D/f3" \
    --port "$D/f4" --log "$D/fleet.log" --trace "$D/fleet.trace" --backup "$D/backups" \
    "${FAST[@]}"
expect_status fleet 1
expect_stderr fleet "verify mismatch: 1 byte of 272 differs from $D/fleet.rad"
expect_stderr fleet "0x0039 channel 1 Transmit Frequency: radio 450.8250, file 450.0250"
[ "$(wc -l <"$D/fleet.log")" = 4 ] || fail "the log has not one line per radio: $(cat "$D/fleet.log")"
[ "$(log_count "$D/fleet.log" '"result":"verified"')" = 3 ] || fail "not three verified"
grep -F "\"port\":\"$D/f4\"" "$D/fleet.log" | grep -qF '"result":"verify mismatch","phase":"verify","address":"0x0039"' ||
    fail "the log does not name f4's mismatch: $(cat "$D/fleet.log")"
sum=$(sha256sum <"$D/fleet.rad" | cut -d' ' -f1)
[ "$(log_count "$D/fleet.log" "\"sha256\":\"$sum\"")" = 4 ] || fail "the log's SHA-256 is not the file's"
for k in 1 2 3; do
    cmp -s "$D/f.mem$k" "$D/fleet.rad" || fail "radio f$k does not hold the data file"
done
backup=$(ls "$D/backups"/*-f1.rad)
cmp -s "$backup" "$D/old.rad" || fail "f1's backup is not what it held"
[ "$(ls "$D/backups" | wc -l)" = 4 ] || fail "not one backup per radio"
grep -qE "^ +[0-9]+\.[0-9]{6} $D/f2 > 30 '0'$" "$D/fleet.trace" || fail "the trace lacks a sent character"
grep -qE "^ +[0-9]+\.[0-9]{6} $D/f2 < 0D CR$" "$D/fleet.trace" || fail "the trace lacks a received one"
grep -qF "$D/f3 wait 1 ms" "$D/fleet.trace" || fail "the trace lacks the waits"
grep -qF "$D/f3 timed out after" "$D/fleet.trace" || fail "the trace lacks the time-out"
[ -z "$(ls "$QOR_LOCK_DIR")" ] || fail "lock files left behind: $(ls "$QOR_LOCK_DIR")"

# verify: the radio that holds the file and the worn one.
run_qor verify_same verify "$D/fleet.rad" --port "$D/f2" --yes
expect_status verify_same 0
run_qor verify_worn verify "$D/fleet.rad" --port "$D/f4" --yes --log "$D/verify.log"
expect_status verify_worn 1
expect_stderr verify_worn "0x0039 channel 1 Transmit Frequency"
grep -qF '"command":"verify"' "$D/verify.log" || fail "verify wrote no log line"

# read: the data file equals the radio's memory; a radio whose image the
# reader refuses gives no file.
run_qor read read --port "$D/f2" -o "$D/read.rad" --yes
expect_status read 0
cmp -s "$D/read.rad" "$D/f.mem2" || fail "the data file read is not the radio's memory"
start_sim blank
run_qor read_blank read --port "$D/blank" -o "$D/blank.rad" --yes
expect_status read_blank 1
expect_stderr read_blank "not one this program reads"
[ -e "$D/blank.rad" ] && fail "a refused image was written"

# ---- A radio pulled mid-write; the other three go on ----
start_fleet p 4 --radio 4 --vanish-after 300
run_qor pulled program "$D/fleet.rad" --port "$D/p1" --port "$D/p2" --port "$D/p3" \
    --port "$D/p4" --log "$D/pulled.log" "${FAST[@]}"
expect_status pulled 1
expect_stderr pulled "the radio is not completely programmed"
[ "$(log_count "$D/pulled.log" '"result":"verified"')" = 3 ] || fail "the others did not verify: $(cat "$D/pulled.log")"
grep -F "\"port\":\"$D/p4\"" "$D/pulled.log" | grep -qF '"result":"line lost","phase":"write"' ||
    fail "the pulled radio is not logged as line lost: $(cat "$D/pulled.log")"

# ---- Ctrl-C: every port put back, the log says cancelled, 130 ----
start_sim r3
start_sim r4
# With job control, as a terminal's shell starts a command: a script's
# background job would otherwise start with SIGINT ignored.
set -m
"$QOR" program "$D/fleet.rad" --port "$D/r3" --port "$D/r4" --yes --log "$D/cancel.log" \
    </dev/null >/dev/null 2>"$D/cancel.stderr" &
QOR_BG=$!
set +m
for ((i = 0; i < 200; i++)); do [ -s "$D/r4.rx" ] && break; sleep 0.02; done
sleep 0.3
kill -INT $QOR_BG
wait $QOR_BG
status=$?
[ $status = 130 ] || fail "Ctrl-C gave status $status: $(cat "$D/cancel.stderr")"
[ "$(log_count "$D/cancel.log" '"result":"cancelled"')" = 2 ] || fail "the log does not say cancelled: $(cat "$D/cancel.log")"
[ -z "$(ls "$QOR_LOCK_DIR")" ] || fail "lock files left behind after Ctrl-C"
# The port is free again: a verify opens it (the radio, left with half a
# record, does not answer the first read).
run_qor after_cancel verify "$D/fleet.rad" --port "$D/r3" --yes
expect_status after_cancel 1
grep -qF "not available" "$D/after_cancel.stderr" && fail "the port was not let go: $(cat "$D/after_cancel.stderr")"
expect_stderr after_cancel "$D/r3: verify"

# ---- Signals ignored at the start stay ignored: under nohup SIGHUP, in a
# script's background SIGINT (a Ctrl-C meant for another job) ----
before=$(stat -c %s "$D/f.rx2")
nohup "$QOR" verify "$D/fleet.rad" --port "$D/f2" --yes --log "$D/ignored.log" \
    </dev/null >/dev/null 2>"$D/ignored.stderr" &
QOR_BG=$!
for ((i = 0; i < 200; i++)); do [ "$(stat -c %s "$D/f.rx2")" -gt "$before" ] && break; sleep 0.02; done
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
cmp -s "$D/f.mem3" "$D/fleet.rad" || fail "radio f3 does not hold the data file"
[ -z "$(ls "$QOR_LOCK_DIR")" ] || fail "lock files left behind after a closed pipe"

# ---- Units: with --yes one round, then the units left are named ----
printf 'unit,ltr_id,ch3_ltr_id\nA1,101,\nA2,102,33\nA3,103,\nA4,104,\nA5,105,\n' >"$D/units.csv"
start_sim r1
start_sim r2
run_qor one_round program "$D/fleet.rad" --port "$D/r1" --port "$D/r2" --units "$D/units.csv" \
    "${FAST[@]}"
expect_status one_round 1
expect_stderr one_round "units not programmed: A3, A4, A5"
cmp -s "$D/r2.mem" <(unit_image 102 33) || fail "r2 does not hold unit A2's image"

# ---- Units on a terminal: 5 units over 2 ports in three rounds ----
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

# ---- A retry of the units left, by name, on ports named by their bare names
# in the current directory; the backups named after the units, in a
# directory made for them ----
(cd "$D" && run_qor retry program fleet.rad --port r1 --port r2 --units units.csv \
    --only A5,A3 --backup ub/new --log "$D/retry.log" "${FAST[@]}")
expect_status retry 0
expect_stderr retry "program: 2 units verified"
cmp -s "$D/r1.mem" <(unit_image 105) || fail "--only: r1 does not hold unit A5's image"
cmp -s "$D/r2.mem" <(unit_image 103) || fail "--only: r2 does not hold unit A3's image"
ls "$D/ub/new"/A5-*.rad >/dev/null 2>&1 || fail "no backup named after unit A5: $(ls -R "$D/ub")"
ls "$D/ub/new"/A3-*.rad >/dev/null 2>&1 || fail "no backup named after unit A3: $(ls -R "$D/ub")"
grep -F '"unit":"A5"' "$D/retry.log" | grep -qF '"port":"r1"' || fail "the log does not name port r1"
run_qor only_unknown program "$D/fleet.rad" --port "$D/r1" --units "$D/units.csv" --only A6 \
    "${FAST[@]}"
expect_status only_unknown 2
expect_stderr only_unknown "--only: unit \"A6\" is not in $D/units.csv"

# ---- A dry run: the plan on standard output, nothing sent, nothing made ----
before=$(stat -c %s "$D/r1.rx")
(cd "$D" && run_qor dry program fleet.rad --port r1 --port r2 --units units.csv \
    --backup dry/old --log dry.log --dry-run)
expect_status dry 0
grep -qE "^r1 +/dev/pts/[0-9]+ +A1 +backup,write,verify +272 +5:18 +101 \(channels 2, 3, 5\)$" \
    "$D/dry.stdout" || fail "dry run: no plan for r1: $(cat "$D/dry.stdout")"
grep -qE "^r2 .* A2 .* 102 \(channels 2, 5\), 33 \(channel 3\)$" "$D/dry.stdout" ||
    fail "dry run: no plan for r2: $(cat "$D/dry.stdout")"
expect_stderr dry "units for later rounds: A3, A4, A5"
sleep 0.2
[ "$(stat -c %s "$D/r1.rx")" = "$before" ] || fail "a dry run sent something to the radio"
[ -e "$D/dry" ] || [ -e "$D/dry.log" ] && fail "a dry run made a file"
[ -z "$(ls "$QOR_LOCK_DIR")" ] || fail "a dry run left lock files: $(ls "$QOR_LOCK_DIR")"

# ---- ports: the COM names and who holds what ----
QOR_COM2="$D/r1" run_qor ports ports
expect_status ports 0
grep -qE "^PORT +COM +STATE" "$D/ports.stdout" || fail "ports: no header: $(cat "$D/ports.stdout")"
grep -E "^/dev/pts/[0-9]+ +COM2 " "$D/ports.stdout" | grep -qF "held by process ${SIM_PID[r1]}" ||
    fail "ports: COM2 not shown held by its simulator: $(cat "$D/ports.stdout")"
echo "radio command line end-to-end: ok"
