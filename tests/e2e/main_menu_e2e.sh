#!/usr/bin/env bash
# The real binary in a real terminal: the main menu at its positions and in
# its colours, the exit confirmation, the terminal given back, and the size
# message on a terminal one row short.
QOR=$1
. "$(dirname "$0")/tmux_helpers.sh"

# A full-size terminal.
start_program 80 25 "'$QOR'"
wait_for "QOR Programming Software"
expect_text 25 2 "QOR Programming Software"
expect_text 3 6 "1 - Display info about this software"
expect_text 42 11 "X - Display the disk directory"
expect_text 3 16 "Current file: radio.rad"
expect_text 55 16 "Using: COM1"
expect_text 1 25 "Select the operation which you wish to perform"
[ "$(pane_text 1 1 1)" = "╔" ] || fail "the frame corner is not a double line"
# White (bright) on blue for the menu; white on brown (yellow) for the help line.
line2=$(tm capture-pane -p -e -t e2e | sed -n 1,2p)
case "$line2" in *"[97m"*"[44m"* | *"[44m"*"[97m"* | *"[1m"*"[44m"*) ;;
    *) fail "menu text is not white on blue: $(printf '%q' "$line2")" ;; esac
line25=$(tm capture-pane -p -e -t e2e | sed -n 25p)
case "$line25" in *"[43m"*) ;; *) fail "help line is not on brown" ;; esac

tm send-keys -t e2e Escape
wait_for "Are you sure?"
tm send-keys -t e2e n
sleep 0.3
tm capture-pane -p -t e2e | grep -q "Are you sure?" && fail "'n' did not return to the menu"
tm send-keys -t e2e Escape
wait_for "Are you sure?"
tm send-keys -t e2e y
wait_for_exit
[ "$(cat "$E2E_DIR/status")" = 0 ] || fail "exit status $(cat "$E2E_DIR/status")"
[ "$(tm display -p -t e2e '#{alternate_on}')" = 0 ] || fail "the terminal was not given back"
[ "$(tm display -p -t e2e '#{cursor_flag}')" = 1 ] || fail "the cursor was left hidden"
tm kill-server

# An 8-colour terminal with 64 colour pairs still shows the colours, and
# Alt+Y (sent as ESC and "y" at once) is a key the menu does not offer, not
# the way out.
E2E_TERM=xterm start_program 80 25 "'$QOR'"
wait_for "QOR Programming Software"
line2=$(tm capture-pane -p -e -t e2e | sed -n 2p)
case "$line2" in *"[44m"*) ;; *) fail "no blue on an 8-colour terminal: $(printf '%q' "$line2")" ;; esac
tm capture-pane -p -e -t e2e | sed -n 25p | grep -qF "[43m" || fail "no brown help line on an 8-colour terminal"
tm send-keys -t e2e M-y
sleep 0.5
[ -s "$E2E_DIR/status" ] && fail "Alt+Y ended the program"
tm capture-pane -p -t e2e | grep -q "Are you sure?" && fail "Alt+Y asked to quit"
tm send-keys -t e2e Escape
wait_for "Are you sure?"
tm send-keys -t e2e y
wait_for_exit
tm kill-server

# One row short: the size message, then the menu once the window grows.
start_program 80 24 "'$QOR'"
wait_for "at least 80 columns and 25 rows"
tm capture-pane -p -t e2e | grep -q "QOR Programming Software" && fail "menu shown on a small terminal"
tm resize-window -t e2e -x 80 -y 25
wait_for "QOR Programming Software"
expect_text 3 16 "Current file: radio.rad"
tm send-keys -t e2e Escape
wait_for "Are you sure?"
tm send-keys -t e2e Y
wait_for_exit
[ "$(cat "$E2E_DIR/status")" = 0 ] || fail "exit status $(cat "$E2E_DIR/status") after resize"
echo "main menu end-to-end: ok"
