# Shared by the scripts that run the radio commands of the real binary
# against simulated radios (cli_radio_*_e2e.sh, given the program and the
# build directory as $1 and $2): the scratch directory $D with its own lock
# directory, the fleet's data file $D/fleet.rad and the images of its units,
# simulators started and stopped by name, and the program run without a
# terminal with its status and standard error checked.
QOR=$1
BUILD=$2
SIM=$BUILD/qor-radio-sim
. "$(dirname "$0")/tmux_helpers.sh"
D=$E2E_DIR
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

# The units file $D/units.csv: five units, A2 with an ID of its own on
# channel 3.
write_units() {
    printf 'unit,ltr_id,ch3_ltr_id\nA1,101,\nA2,102,33\nA3,103,\nA4,104,\nA5,105,\n' >"$D/units.csv"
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

