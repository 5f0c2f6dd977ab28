#!/usr/bin/env bash
# The real binary on channel plans: import builds a data file, export writes
# exactly the documented formats back, every mistake of a plan is told at its
# file, line and column with status 1 and no file written or touched, and bad
# usage or an unreadable file is status 2.
QOR=$(realpath "$1")
PLANS="$(cd "$(dirname "$0")/../plans/data" && pwd)"
DIR=$(mktemp -d)
# The serial ports' lock directory of this script alone, beside $DIR, whose
# files are counted at the end.
export QOR_LOCK_DIR=$(mktemp -d)
trap 'rm -rf "$DIR" "$QOR_LOCK_DIR"' EXIT
cd "$DIR" || exit 1
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# run STATUS ARGS...: runs qor, keeping standard output and error.
run() {
    local want=$1
    shift
    "$QOR" "$@" >out.txt 2>err.txt
    local got=$?
    [ "$got" = "$want" ] || fail "qor $*: status $got, wanted $want; stderr: $(cat err.txt)"
}

expect_err() {
    grep -qF -- "$1" err.txt || fail "stderr lacks [$1]; it says: $(cat err.txt)"
}

# A plan and its systems become a data file; export writes them back byte
# for byte, to standard output or to files, and JSON likewise.
run 0 import "$PLANS/mixed.csv" --systems "$PLANS/mixed_systems.csv" -o a.rad
[ "$(stat -c %s a.rad 2>/dev/null)" = 2048 ] || fail "import wrote no 2048-byte data file"
[ -s err.txt ] && fail "a clean import said: $(cat err.txt)"
run 0 export a.rad --systems s.csv
cmp -s out.txt "$PLANS/mixed.csv" || fail "export differs from the documented plan: $(diff out.txt "$PLANS/mixed.csv")"
cmp -s s.csv "$PLANS/mixed_systems.csv" || fail "the systems CSV differs from the documented one"
run 0 export a.rad -o p.json
cmp -s p.json "$PLANS/mixed.json" || fail "JSON export differs: $(diff p.json "$PLANS/mixed.json")"
run 0 import p.json -o b.rad
cmp -s a.rad b.rad || fail "export then import of JSON does not give back the data file"
run 0 import "$PLANS/mixed.json" -o c.rad
cmp -s a.rad c.rad || fail "the documented JSON does not give the data file of the documented CSV"
[ "$("$QOR" export a.rad 2>/dev/null | grep -c ',T,')" = 2 ] || fail "export does not pipe"

# The formats page shows what export writes: its example plan, imported
# with its systems and exported again.
DOC="$(dirname "$PLANS")/../../docs/formats.md"
EXAMPLES="$(dirname "$PLANS")/../../examples"
awk '/^Example \(`examples\/fleet-plan.csv`/ { found = 1; next }
     found && /^```/ { if (inside) exit; inside = 1; next }
     inside { print }' "$DOC" >doc_plan.csv
run 0 import "$EXAMPLES/fleet-plan.csv" --systems "$EXAMPLES/fleet-systems.csv" -o doc.rad
run 0 export doc.rad
[ -s doc_plan.csv ] && cmp -s doc_plan.csv out.txt || fail "formats.md's example plan is not what export writes"
rm -f doc_plan.csv doc.rad

# Without --systems the trunked systems are not lost silently.
run 0 export a.rad
expect_err "qor: warning: a.rad: its trunked systems (2) are not in the CSV plan"

# --base keeps a file's radio-wide settings.
printf '{"radio":{"time_out_s":30,"scan_dwell_s":1.048,"channel_monitor":0,"pll_lock_ms":80,"ltr_scan_ms":655,"ltr_handshake_ms":456},"channels":[]}' >settings.json
run 0 import settings.json -o settings.rad
run 0 import "$PLANS/mixed.csv" --systems "$PLANS/mixed_systems.csv" --base settings.rad -o d.rad
[ "$(od -An -tx1 -j2 -N1 d.rad | tr -d ' ')" = 03 ] || fail "--base did not give the time-out"
run 0 export d.rad
expect_err "its radio-wide settings are not in a CSV plan; import with --base d.rad"
# Export's own check reads the plan back onto the file's settings, as
# --base does, so nothing differs.
! grep -qF "gives back a different data file" err.txt ||
    fail "export d.rad: the check did not keep the file's settings: $(cat err.txt)"

# Bad plans: the message at its place, status 1, the old output untouched,
# and no file left behind.
head=$(head -1 "$PLANS/mixed.csv")
good_row='1,C,451.0125,456.0125,67.0,67.0,1,,,,,,,,,,1,0,1,1,0'
bad_plan() {  # name, plan text, expected message
    printf '%s\n' "$2" >"$1"
    echo "old" >out.rad
    run 1 import "$1" -o out.rad
    expect_err "$3"
    [ "$(cat out.rad)" = old ] || fail "$1: the old output was touched"
    rm -f out.rad
    run 1 import "$1" -o new.rad
    [ -e new.rad ] && fail "$1: an output file was left behind"
    rm -f "$1"
}
bad_plan range.csv "$head
1,C,451.0125,550.5,,,0,,,,,,,,,,1,0,1,1,0" \
    'qor: range.csv:2:4: tx_mhz "550.5": outside 350.0000 to 550.0000'
bad_plan locale.csv "$head
1,C,\"451,0125\",456.0125,,,0,,,,,,,,,,1,0,1,1,0" \
    'qor: locale.csv:2:3: rx_mhz "451,0125": not a number'
bad_plan column.csv "${head/rx_mhz/rx_mzh}
${good_row}" 'qor: column.csv:1:1: missing column "rx_mhz"'
bad_plan missing.csv "${head%,call_light}
${good_row%,0}" 'qor: missing.csv:1:1: missing column "call_light"'
bad_plan repeat.csv "$head
$good_row
$good_row" 'qor: repeat.csv:3:1: channel 1 repeated (first on line 2)'
bad_plan gap.csv "$head
$good_row
3${good_row#1}" 'qor: gap.csv:3:1: channel 3: channel 2 is missing'
bad_plan system.csv "$head
1,T,,,,,,12,0,3,1,0,0,0,0,0,1,2,1,1,1" \
    'qor: system.csv:2:11: system "1": the plan defines no system 1'
rows=$head
for ch in $(seq 1 51); do rows="$rows
$ch${good_row#1}"; done
bad_plan many.csv "$rows" 'qor: many.csv:52:1: more than 50 channels (the radio has 50)'
bad_plan broken.json '{"channels": [' 'qor: broken.json:2:1: not JSON: syntax error while parsing value - unexpected end of input'

# A plan with three errors tells all three, and their count.
printf '%s\n' "$head" "1,C,451.0125,550.5,,,0,,,,,,,,,,1,0,1,1,0" \
    "2,C,451.0125,456.0125,,,2,,,,,,,,,,1,0,1,1,0" "3,C,451.0125,456.0125,D024,,0,,,,,,,,,,1,0,1,1,0" >three.csv
run 1 import three.csv -o three.rad
expect_err 'qor: three.csv:2:4: tx_mhz "550.5"'
expect_err 'qor: three.csv:3:7: busy_lockout "2": not 0 or 1'
expect_err 'qor: three.csv:4:5: rx_tone "D024"'
expect_err 'qor: three.csv: 3 errors; nothing written'
[ -e three.rad ] && fail "a plan with errors left a data file"

# A spreadsheet's own columns are taken, named in one note.
printf '%s\n' "${head},name,notes" "${good_row},Yard,by the gate" >named.csv
run 0 import named.csv -o named.rad
expect_err 'qor: named.csv: columns this plan has no use for, ignored: name, notes'

# A frequency 500 Hz off the grid is an error naming the nearest; with
# --nearest it is moved, with a warning, and the data file is written.
printf '%s\n' "$head" "1,C,451.013,456.0125,,,0,,,,,,,,,,1,0,1,1,0" >moved.csv
run 1 import moved.csv -o moved.rad
expect_err 'qor: moved.csv:2:3: rx_mhz 451.013: not a frequency the radio makes; the nearest it makes is 451.0125 (--nearest takes it)'
[ -e moved.rad ] && fail "an off-grid frequency left a data file"
run 0 import --nearest moved.csv -o moved.rad
expect_err 'qor: warning: moved.csv:2:3: rx_mhz 451.013 moved to 451.0125'
run 0 -q import --nearest moved.csv -o moved.rad
[ -s err.txt ] && fail "-q let a warning through: $(cat err.txt)"

# The same warning on many rows is one line with its count; -v tells each.
{
    echo "$head"
    for ch in 1 2 3 4; do echo "$ch,C,451.0125,456.0125,151.4,,0,,,,,,,,,,1,0,1,1,0"; done
} >tones.csv
run 0 import tones.csv -o tones.rad
expect_err 'qor: warning: tones.csv: rx_tone 151.4 moved to 151.3 on 4 rows: lines 2, 3, 4, ...'
[ "$(grep -c 'moved to' err.txt)" = 1 ] || fail "the same warning was told more than once: $(cat err.txt)"
run 0 -v import tones.csv -o tones.rad
[ "$(grep -c 'rx_tone 151.4 moved to 151.3' err.txt)" = 4 ] || fail "-v did not tell each warning: $(cat err.txt)"

# A dry run checks everything and tells the summary, but writes nothing;
# its status is the real run's.
run 0 import --dry-run "$PLANS/mixed.csv" --systems "$PLANS/mixed_systems.csv" -o dry.rad
expect_err "qor: dry.rad: "
expect_err "; a dry run, nothing written"
[ -e dry.rad ] && fail "a dry run wrote the data file"
run 1 import --dry-run moved.csv -o dry.rad
expect_err "not a frequency the radio makes"
[ -e dry.rad ] && fail "a failed dry run wrote the data file"
# An output the real run could not write is refused as that run refuses it.
for out in no-such-dir/dry.rad .; do
    run 2 import --dry-run "$PLANS/mixed.csv" --systems "$PLANS/mixed_systems.csv" -o "$out"
    expect_err "qor: $out: "
    cp err.txt dry-err.txt
    run 2 import "$PLANS/mixed.csv" --systems "$PLANS/mixed_systems.csv" -o "$out"
    cmp -s err.txt dry-err.txt || fail "the dry run said $(cat dry-err.txt), the run $(cat err.txt)"
    rm -f dry-err.txt
done

# A CHIRP export with more rows than the radio holds, some of them for
# another band, one Duplex off and one on a 6.25 kHz channel.
chirp_head="Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,DtcsCode,DtcsPolarity,RxDtcsCode,CrossMode,Mode,TStep,Skip,Power,Comment"
{
    echo "$chirp_head"
    for loc in $(seq 1 60); do
        case $loc in
            5 | 9) f=146.960000 ;;
            7) f=446.006250 ;;
            *) f=$(printf '451.%04d00' $((loc * 125))) ;;
        esac
        duplex=""
        [ "$loc" = 12 ] && duplex=off
        echo "$loc,CH$loc,$f,$duplex,0.000000,,88.5,88.5,023,NN,023,Tone->Tone,FM,12.50,,High,"
    done
} >hub.csv
run 1 import hub.csv -o hub.rad
expect_err 'qor: hub.csv:52: 60 rows, this radio holds 50 channels; --skip-unfit takes the first 50 that fit'
[ "$(grep -c 'this radio holds 50 channels' err.txt)" = 1 ] || fail "too many rows told more than once"
expect_err 'qor: hub.csv: 5 errors; nothing written'
run 0 import --format chirp --skip-unfit hub.csv -o hub.rad
expect_err 'qor: warning: hub.csv:6: Location 5 "CH5": skipped: 146.9600 MHz is outside 350.0000 to 550.0000'
expect_err 'qor: warning: hub.csv:8: Location 7 "CH7": skipped: 446.00625 MHz is off the radio'"'"'s grid (nearest 446.0100)'
expect_err 'qor: warning: hub.csv:13: Location 12 "CH12": skipped: Duplex off: this radio cannot keep a channel from transmitting'
expect_err 'qor: warning: hub.csv:56: Location 55 "CH55": skipped: past the 50 channels the radio holds'
expect_err 'qor: hub.csv: took 50 of 60 rows; skipped 2 outside the band, 1 Duplex off, 1 off the grid, 6 past the 50th that fits'
[ "$(tail -n 1 err.txt)" = 'qor: hub.csv: took 50 of 60 rows; skipped 2 outside the band, 1 Duplex off, 1 off the grid, 6 past the 50th that fits' ] ||
    fail "the summary is not the last line: $(tail -n 1 err.txt)"
[ "$(stat -c %s hub.rad 2>/dev/null)" = 2048 ] || fail "--skip-unfit wrote no data file"
run 0 -v import --skip-unfit --nearest hub.csv -o hub.rad
expect_err 'qor: hub.csv: Location 7 "CH7" (line 8) is channel 6'
expect_err 'qor: warning: hub.csv:8:3: Frequency 446.006250 moved to 446.0100'
{
    echo "$chirp_head"
    echo "1,TWO,146.520000,,0.000000,,88.5,88.5,023,NN,023,Tone->Tone,FM,5.00,,High,"
} >vhf.csv
run 1 import --skip-unfit vhf.csv -o vhf.rad
expect_err 'qor: vhf.csv: took 0 of 1 rows; skipped 1 outside the band'
expect_err 'qor: vhf.csv: no row is one this radio can take; nothing to import'
[ -e vhf.rad ] && fail "a CHIRP file with no row that fits left a data file"
run 2 import --skip-unfit moved.csv -o x.rad
expect_err "qor: import: --skip-unfit goes with the CHIRP layout"

# The CHIRP layout, told by its header or by --format.
run 0 import "$PLANS/chirp_mixed.csv" -o chirp.rad
expect_err "CHIRP layout: 6 rows in Location order become conventional channels 1 to 6"
expect_err "columns this radio has no use for, ignored: Name, Mode, TStep, Comment"
expect_err "Power: high power for High; low power for Low"
run 0 import --format chirp "$PLANS/chirp_mixed.csv" -o chirp2.rad
cmp -s chirp.rad chirp2.rad || fail "--format chirp reads another data file"
run 1 import "$PLANS/chirp_refused.csv" -o refused.rad
expect_err 'qor: '"$PLANS"'/chirp_refused.csv:2:4: Duplex "off"'
expect_err 'qor: '"$PLANS"'/chirp_refused.csv: 9 errors; nothing written'

# Trouble is status 2, and no input is ever written over.
run 2 import nothing.csv -o x.rad
expect_err "qor: nothing.csv: cannot open: No such file or directory"
run 2 import "$PLANS/mixed.csv"
run 2 import --format xml "$PLANS/mixed.csv" -o x.rad
run 2 import "$PLANS/mixed.json" --systems "$PLANS/mixed_systems.csv" -o x.rad
expect_err "qor: import: --systems goes with a CSV plan; a JSON plan holds its systems"
cp "$PLANS/mixed.csv" mine.csv
run 2 import mine.csv -o mine.csv
cmp -s mine.csv "$PLANS/mixed.csv" || fail "import wrote over its plan"
cp a.rad keep.rad
run 2 export keep.rad -o keep.rad
cmp -s keep.rad a.rad || fail "export wrote over its data file"
run 2 export a.rad --format json --systems s2.csv
head -c 1024 a.rad >short.rad
run 1 export short.rad
expect_err "qor: short.rad: not a data file (1024 bytes, a data file has 2048)"

# A byte no plan carries is named when export warns of it.
cp a.rad odd.rad
printf '\x12' | dd of=odd.rad bs=1 seek=2032 conv=notrunc 2>/dev/null
run 0 export odd.rad -o odd.csv --systems odd_systems.csv
expect_err "qor: warning: odd.rad: the plan gives back a different data file: 1 byte differs, first at 0x07F0 (unused)"

# Both commands' help shows an example, and import's names every form it reads.
for command in export import; do
    run 0 "$command" --help
    grep -qF "Example:
  qor $command " out.txt || fail "qor $command --help shows no example"
done
grep -qF "csv, json or chirp" out.txt || fail "qor import --help does not name chirp"
run 0 --help
grep -qF "a data file built from a channel plan (CSV, JSON or CHIRP's CSV)" out.txt ||
    fail "qor --help does not name the CHIRP layout for import"

# The data file to standard output is refused on a terminal.
if command -v script >/dev/null; then
    script -qec "'$QOR' import '$PLANS/mixed.csv' --systems '$PLANS/mixed_systems.csv' -o -" /dev/null >tty.txt 2>&1
    grep -qF "qor: import: standard output is a terminal; name the data file with -o FILE.rad" tty.txt ||
        fail "import -o - on a terminal was not refused: $(cat -v tty.txt)"
    rm -f tty.txt
fi
run 0 import "$PLANS/mixed.csv" --systems "$PLANS/mixed_systems.csv" -o -
[ "$(stat -c %s out.txt)" = 2048 ] || fail "import -o - to a file wrote no data file"

# Nothing else was written: no dump, no temporary files.
[ -e eeprom.dum ] && fail "a command left eeprom.dum"
leftovers=$(ls -A | grep -v -E '^(a|b|c|d|settings|moved|chirp|chirp2|keep|short|odd|tones|hub|named)\.rad$|^(s\.csv|odd\.csv|odd_systems\.csv|p\.json|settings\.json|moved\.csv|tones\.csv|hub\.csv|named\.csv|vhf\.csv|three\.csv|mine\.csv|out\.txt|err\.txt)$')
[ -z "$leftovers" ] || fail "files left behind: $leftovers"

[ "$failures" = 0 ] || exit 1
echo "cli plans: all passed"
