# Shared helpers for the end-to-end scripts: a private tmux server, waiting
# for text on the pane, reading a cell range. The scratch directory $E2E_DIR
# holds the lock directory of the serial ports ($E2E_DIR/locks) and the
# shop register, so that scripts running side by side never share lock files
# or a register, nor use the machine's.
set -u
E2E_SOCKET="qor-e2e-$$"
E2E_SERVERS=0
E2E_DIR=$(mktemp -d)
export QOR_LOCK_DIR=$E2E_DIR/locks
# The radio commands record into a register of the script's own.
export QOR_REGISTER=$E2E_DIR/register.sqlite
mkdir "$QOR_LOCK_DIR"
trap 'tmux -L "$E2E_SOCKET" kill-server 2>/dev/null; rm -rf "$E2E_DIR"' EXIT

tm() { tmux -L "$E2E_SOCKET" -f /dev/null "$@"; }

# start_sim [OPTIONS...]: the simulated radio ($BUILD/qor-radio-sim) linked
# at $E2E_DIR/com1, its memory saved to $E2E_DIR/radio.sav and its lines in
# $E2E_DIR/sim.out; stopped when the script ends. Waits for the link.
start_sim() {
    "$BUILD/qor-radio-sim" "$@" --link "$E2E_DIR/com1" --save "$E2E_DIR/radio.sav" \
        >"$E2E_DIR/sim.out" 2>&1 &
    SIM=$!
    trap 'kill $SIM 2>/dev/null; tmux -L "$E2E_SOCKET" kill-server 2>/dev/null; rm -rf "$E2E_DIR"' EXIT
    for ((i = 0; i < 100; i++)); do [ -e "$E2E_DIR/com1" ] && break; sleep 0.05; done
    [ -e "$E2E_DIR/com1" ] || fail "the simulator made no link"
}

fail() {
    echo "FAIL: $*"
    echo "--- pane ---"
    tm capture-pane -p -t e2e 2>/dev/null
    exit 1
}

# start_program COLS ROWS COMMAND: runs COMMAND in a detached session (under
# the terminal type $E2E_TERM, tmux-256color unless set); its exit status
# lands in $E2E_DIR/status, and the pane stays open afterwards.
start_program() {
    local cols=$1 rows=$2 cmd=$3
    # Each program gets a server of its own: a server that was just killed
    # may still hold its socket for a moment.
    tmux -L "$E2E_SOCKET" kill-server 2>/dev/null
    E2E_SERVERS=$((E2E_SERVERS + 1))
    E2E_SOCKET="qor-e2e-$$-$E2E_SERVERS"
    rm -f "$E2E_DIR/status"
    tm new-session -d -s e2e -x "$cols" -y "$rows" \
        "cd '$E2E_DIR' && TERM=${E2E_TERM:-tmux-256color} $cmd; echo \$? > '$E2E_DIR/status'; sleep 60"
    tm set-option -t e2e -g status off >/dev/null
}

# wait_for TEXT [SECONDS]: until the pane shows TEXT.
wait_for() {
    local text=$1 limit=${2:-10} i
    for ((i = 0; i < limit * 20; i++)); do
        tm capture-pane -p -t e2e | grep -qF -- "$text" && return 0
        sleep 0.05
    done
    fail "the pane never showed: $text"
}

# pane_text COL ROW LEN: characters of the pane (1-based).
pane_text() {
    tm capture-pane -p -t e2e | sed -n "${2}p" |
        perl -CSD -ne "chomp; print substr(\$_ . ' ' x 80, $1 - 1, $3)"
}

expect_text() {
    local got
    got=$(pane_text "$1" "$2" "${#3}")
    [ "$got" = "$3" ] || fail "at ($1,$2) expected '$3', got '$got'"
}

wait_for_exit() {
    local i
    for ((i = 0; i < 200; i++)); do
        [ -s "$E2E_DIR/status" ] && return 0
        sleep 0.05
    done
    fail "the program did not end"
}
