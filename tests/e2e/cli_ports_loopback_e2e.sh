#!/usr/bin/env bash
# ports --loopback: the real program against the simulator's joined cable.
# A sound cable gets every byte value, the records and the read command
# back (the simulator's log shows exactly what went out); a cable that
# damages or drops one value is a fault naming it; a port that cannot be
# had is trouble. The simulator's own loopback options are checked too.
. "$(dirname "$0")/cli_radio_helpers.sh"

# Every byte value, a write's records of 01 23 45 67 89 AB CD EF (no end
# command), the read's wake CR and its command.
expected_wire=$(
    {
        for ((v = 0; v < 256; v++)); do printf '%02X\n' "$v"; done
        printf '000001\r000123\r000245\r000367\r000489\r0005AB\r0006CD\r0007EF\r\rCCCC00\r' |
            od -An -v -tx1 | tr ' ' '\n' | grep . | tr a-f A-F
    }
)
NOTE="a loopback proves the framing and the wiring, not the radio"

start_sim cable --loopback
run_qor sound ports --loopback "$D/cable"
expect_status sound 0
[ ! -s "$D/sound.stderr" ] || fail "a sound cable said $(cat "$D/sound.stderr")"
grep -qF "$D/cable (" "$D/sound.stdout" || fail "the port is not named: $(cat "$D/sound.stdout")"
for line in "sound, 320 of 320 characters came back unchanged and in time" \
    "round trip per character: median " "$NOTE"; do
    grep -qF -- "$line" "$D/sound.stdout" || fail "sound: stdout lacks '$line': $(cat "$D/sound.stdout")"
done
[ "$(awk '{ print $2 }' "$D/cable.rx")" = "$expected_wire" ] ||
    fail "the cable did not receive the loopback's characters: $(awk '{ print $2 }' "$D/cable.rx" | tr '\n' ' ')"

# One JSON object, with the same status.
run_qor sound_json ports --loopback "$D/cable" --json
expect_status sound_json 0
perl -MJSON::PP -e '
    local $/; my $j = decode_json(<STDIN>);
    exit !($j->{sound} && $j->{characters} == 320 && $j->{came_back} == 320 &&
           !defined $j->{fault} && defined $j->{round_trip_ms}{median} &&
           $j->{round_trip_ms}{deadline} == 165 && $j->{note} =~ /not the radio/)' \
    <"$D/sound_json.stdout" || fail "sound --json: $(cat "$D/sound_json.stdout")"
stop_sim cable

# A cable that damages 0x41, and one that drops it: the first fault named,
# nothing sent after it.
start_sim damaging --loopback --corrupt-echo 0x41
run_qor damaged ports --loopback "$D/damaging"
expect_status damaged 1
expect_stderr damaged "qor: $D/damaging ("
expect_stderr damaged "): 0x41 came back as 0x51 (in the sweep of byte values)"
grep -qF "fault, 65 of 320 characters came back right before it" "$D/damaged.stdout" ||
    fail "damaged: $(cat "$D/damaged.stdout")"
grep -qF "$NOTE" "$D/damaged.stdout" || fail "damaged: no note: $(cat "$D/damaged.stdout")"
[ "$(wc -l <"$D/damaging.rx")" = 66 ] || fail "characters were sent after the fault: $(wc -l <"$D/damaging.rx")"
run_qor damaged_json ports --json --loopback "$D/damaging"
expect_status damaged_json 1
perl -MJSON::PP -e '
    local $/; my $j = decode_json(<STDIN>); my $f = $j->{fault};
    exit !(!$j->{sound} && $j->{came_back} == 65 && $f->{kind} eq "damaged" &&
           $f->{part} eq "bytes" && $f->{sent} == 0x41 && $f->{received} == 0x51)' \
    <"$D/damaged_json.stdout" || fail "damaged --json: $(cat "$D/damaged_json.stdout")"
stop_sim damaging

start_sim dropping --loopback --drop-echo 0x41
run_qor dropped ports --loopback "$D/dropping"
expect_status dropped 1
expect_stderr dropped "): 0x41 did not come back (in the sweep of byte values)"
stop_sim dropping

# A port that cannot be had: the message every radio command gives, and
# status 1 as they give it (a cable that cannot be tested); a name that is
# no port at all is bad usage, 2.
run_qor absent ports --loopback "$D/no-such-port"
expect_status absent 1
expect_stderr absent "qor: $D/no-such-port: No such file or directory"
run_qor not_a_port ports --loopback no-such-port
expect_status not_a_port 2
expect_stderr not_a_port "qor: ports: --loopback no-such-port: not a port; name COM1 to COM4"
start_sim held --loopback
echo "$$" >"$QOR_LOCK_DIR/LCK..$(readlink "$D/held" | sed 's|^/dev/||; s|/|_|g')"
run_qor held ports --loopback "$D/held"
expect_status held 1
expect_stderr held "is in use by process $$"
[ ! -s "$D/held.rx" ] || fail "a held port was sent to"
stop_sim held

# The simulator's loopback options: a value a byte cannot hold, and an
# echo's fault without the echo, are usage errors naming the option.
for c in '--loopback|--corrupt-echo|256|qor-radio-sim: --corrupt-echo: "256" is not a byte value from 0 to 255 (decimal or 0x hex)' \
    '--loopback|--drop-echo|x|qor-radio-sim: --drop-echo: "x" is not a byte value from 0 to 255 (decimal or 0x hex)' \
    '--drop-echo|0x41|qor-radio-sim: --drop-echo: only with --loopback' \
    '--count|2|--radio|1|--loopback|--radio|2|--corrupt-echo|7|qor-radio-sim: --corrupt-echo: only with --loopback'; do
    IFS='|' read -r -a words <<<"$c"
    expected=${words[-1]}
    unset 'words[-1]'
    "$SIM" "${words[@]}" </dev/null >"$D/sim_usage.out" 2>"$D/sim_usage.err"
    status=$?
    [ $status = 2 ] || fail "${words[*]}: status $status, not 2"
    [ "$(head -n 1 "$D/sim_usage.err")" = "$expected" ] ||
        fail "${words[*]}: said \"$(head -n 1 "$D/sim_usage.err")\", not \"$expected\""
done
echo "ports --loopback: ok"
