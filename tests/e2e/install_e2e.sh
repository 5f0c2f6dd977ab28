#!/usr/bin/env bash
# The installed program: `make install` into a temporary staging directory
# puts the programs (stripped), their manual pages, the documentation, the
# licence and the example plans in place; the installed qor runs (its
# version, a check of a data file, an import of each example), the installed
# manual pages read back through man, and they name every command and option
# that the programs themselves offer. `make uninstall` then takes away what
# the installation put there, and no other file or directory.
set -uo pipefail
QOR=$1
BUILD=$2

. "$(dirname "$0")/install_helpers.sh" install

SOURCE=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$BUILD/CMakeCache.txt")

# The Makefile's own targets, the build taken as done (-o build) and the
# component named, so that these installations keep records of their own
# and leave the build's install_manifest.txt, what a real `make install`
# left for `make uninstall`, alone.
run_make() {  # TARGET DESTDIR [VARIABLE=VALUE...]: make's output in make.log
    local target=$1 destdir=$2
    shift 2
    env -u MAKEFLAGS -u MAKELEVEL -u MFLAGS make -s -C "$SOURCE" -o build "$target" \
        BUILD="$BUILD" PREFIX=/usr DESTDIR="$destdir" INSTALL_COMPONENT=Unspecified "$@" \
        >"$STAGE/make.log" 2>&1
}
run_make install "$STAGE/root" || fail "make install: $(cat "$STAGE/make.log")"
ROOT=$STAGE/root/usr
for f in bin/qor bin/qor-radio-sim share/man/man1/qor.1.gz share/man/man1/qor-radio-sim.1.gz \
    share/doc/qor/README.md share/doc/qor/LICENSE share/doc/qor/copyright; do
    [ -f "$ROOT/$f" ] || fail "not installed: /usr/$f"
done
for f in LICENSE:LICENSE debian/copyright:copyright; do
    cmp -s "$SOURCE/${f%%:*}" "$ROOT/share/doc/qor/${f#*:}" ||
        fail "${f%%:*} is not installed as share/doc/qor/${f#*:}"
done
if [ -f "$SOURCE/docs/formats.md" ]; then
    cmp -s "$SOURCE/docs/formats.md" "$ROOT/share/doc/qor/formats.md" ||
        fail "docs/formats.md is not installed as share/doc/qor/formats.md"
fi
[ -x "$ROOT/bin/qor" ] && [ -x "$ROOT/bin/qor-radio-sim" ] || fail "the programs are not executable"
# Installed stripped: no symbol table, no debugging information.
for p in qor qor-radio-sim; do
    sections=$(readelf -S -W "$ROOT/bin/$p") || fail "readelf $p: status $?"
    ! grep -qE '\.(symtab|debug_info)' <<<"$sections" || fail "the installed $p is not stripped"
done
# Nothing lands outside the prefix.
outside=$(cd "$STAGE/root" && find . -mindepth 1 -maxdepth 1 ! -name usr)
[ -z "$outside" ] || fail "installed outside /usr: $outside"

# --version prints the name and the version and nothing else, as the built one does.
version=$("$ROOT/bin/qor" --version) || fail "installed qor --version: status $?"
[[ $version =~ ^qor\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "installed qor --version: '$version'"
[ "$version" = "$("$QOR" --version)" ] || fail "installed and built versions differ: '$version'"

# A data file this radio can take: the header of an empty personality (no
# channels, the reference dividers in place), every other byte erased.
data=$STAGE/empty.rad
{
    printf '\xC5\x01\x00\xB1\x00\x80\x01\x00\x01\xFF\xFF\xFF\x08\x01\x0A\x01'
    printf '\x12\x00\x56\x00\x00\x00\x00\x0A\x00\x00\x00\xFF\x08'
    for ((i = 29; i < 2048; i++)); do printf '\xFF'; done
} >"$data"
[ "$(wc -c <"$data")" -eq 2048 ] || fail "the test's data file is not 2048 bytes"
if [[ $("$ROOT/bin/qor" check 2>&1) == *"not built yet"* ]]; then
    # The command's row exists but the command is still to come.
    echo "note: qor check is not built yet; only its row in the command table was run"
else
    (cd "$STAGE" && "$ROOT/bin/qor" check empty.rad >check.out 2>check.err)
    status=$?
    [ $status -eq 0 ] || fail "qor check empty.rad: status $status: $(cat "$STAGE/check.err")"
    grep -q "empty.rad" "$STAGE/check.out" || fail "qor check names no file: $(cat "$STAGE/check.out")"
fi
# No command leaves the dump file behind.
[ ! -e "$STAGE/eeprom.dum" ] || fail "qor check left eeprom.dum in the current directory"

# The manual pages through man-db, without hyphenation so that every name
# reads whole; the formatter must not warn.
render() {
    LC_ALL=C.UTF-8 MANROFFOPT=-rHY=0 MANWIDTH=100 MANPAGER=cat PAGER=cat man --warnings -l "$1" 2>"$STAGE/man.err"
    [ ! -s "$STAGE/man.err" ] || fail "man $1: $(cat "$STAGE/man.err")"
}
render "$ROOT/share/man/man1/qor.1.gz" >"$STAGE/qor.txt"
render "$ROOT/share/man/man1/qor-radio-sim.1.gz" >"$STAGE/sim.txt"
grep -q "qor - " "$STAGE/qor.txt" || fail "qor(1) has no NAME line"
grep -q "qor-radio-sim - " "$STAGE/sim.txt" || fail "qor-radio-sim(1) has no NAME line"
for section in NAME SYNOPSIS DESCRIPTION COMMANDS OPTIONS "EXIT STATUS" ENVIRONMENT FILES \
    EXAMPLES "SEE ALSO"; do
    grep -qx "$section" "$STAGE/qor.txt" || fail "qor(1) has no $section section"
done
MANWIDTH=80 man -l "$ROOT/share/man/man1/qor.1.gz" 2>/dev/null | grep -q COMMANDS ||
    fail "man -l at 80 columns shows no COMMANDS"
for word in QOR_COM1 QOR_COM4 /dev/ttyUSB1 eeprom.dum "LCK..DEVICE" 130 share/doc/qor/examples \
    fleet-plan.csv; do
    grep -qF -- "$word" "$STAGE/qor.txt" || fail "qor(1) does not mention $word"
done

# Every command that `qor --help` lists has its entry under COMMANDS, and
# every long option of its own --help appears in that entry.
entry() {  # the lines of one command's entry, from its name to the next one
    awk -v cmd="$1" '
        /^COMMANDS$/ { in_commands = 1; next }
        /^[A-Z]/ { in_commands = 0 }
        /^   [A-Z]/ { in_entry = 0 }
        in_commands && /^       [a-z]/ { in_entry = ($1 == cmd) }
        in_commands && in_entry' "$STAGE/qor.txt"
}
commands=$("$ROOT/bin/qor" --help | awk '/^[A-Za-z]*ommands:$/ { on = 1; next } on && NF == 0 { on = 0 }
    on { print $1 }')
[ -n "$commands" ] || fail "qor --help lists no commands"
for c in $commands; do
    text=$(entry "$c")
    [ -n "$text" ] || fail "qor(1) has no entry for the command $c"
    options=$("$ROOT/bin/qor" "$c" --help | grep -oE -- '--[a-z][a-z0-9-]*' | sort -u)
    for o in $options; do
        [ "$o" = --help ] && continue
        grep -qF -- "$o" <<<"$text" || fail "qor(1) does not give $c's option $o"
    done
done
for o in $("$ROOT/bin/qor" --help | grep -oE -- '--[a-z][a-z0-9-]*' | sort -u); do
    grep -qF -- "$o" "$STAGE/qor.txt" || fail "qor(1) does not give the option $o"
done

# Every option of the simulator's usage is in its page.
"$ROOT/bin/qor-radio-sim" --no-such-option >/dev/null 2>"$STAGE/sim.usage"
[ $? -eq 2 ] || fail "qor-radio-sim with a bad option: not status 2"
grep -q "usage: qor-radio-sim" "$STAGE/sim.usage" || fail "qor-radio-sim prints no usage"
# The usage follows the line that names the bad option.
for o in $(sed -n '/^usage: qor-radio-sim/,$p' "$STAGE/sim.usage" | grep -oE -- '--[a-z][a-z0-9-]*' | sort -u); do
    grep -qF -- "$o" "$STAGE/sim.txt" || fail "qor-radio-sim(1) does not give the option $o"
done

# The example plans: installed as they are, each plan imported by the
# installed qor without a warning into a data file that check finds good,
# the units file taken for the fleet's data file. Every example file is in
# one of these cases.
EXAMPLES=$ROOT/share/doc/qor/examples
examples=$(cd "$SOURCE/examples" && ls | sort)
[ -n "$examples" ] || fail "no example files in examples/"
for f in $examples; do
    cmp -s "$SOURCE/examples/$f" "$EXAMPLES/$f" || fail "examples/$f is not installed in share/doc/qor/examples"
done
used=""
while read -r out plan options; do
    # shellcheck disable=SC2086
    (cd "$EXAMPLES" && "$ROOT/bin/qor" import "$plan" $options -o "$STAGE/$out" 2>"$STAGE/import.err")
    status=$?
    [ $status -eq 0 ] || fail "qor import $plan $options: status $status: $(cat "$STAGE/import.err")"
    ! grep -q "warning" "$STAGE/import.err" || fail "qor import $plan warns: $(cat "$STAGE/import.err")"
    "$ROOT/bin/qor" check "$STAGE/$out" >"$STAGE/check.out" 2>&1 ||
        fail "the data file of $plan: $(cat "$STAGE/check.out")"
    used+=" $plan ${options#--systems }"
done <<'CASES'
fleet.rad fleet-plan.csv --systems fleet-systems.csv
patrol.rad patrol-plan.json
chirp.rad chirp-export.csv
CASES
# The units file against the fleet's data file: read and checked before
# any port is opened, then the start refused, as nobody can be asked to put
# a radio in programming mode; so the one message is that refusal. The same
# file with a bad ID shows that the units file was read at all.
sed '3s/,22,/,250,/' "$EXAMPLES/fleet-units.csv" >"$STAGE/bad-units.csv"
while read -r units expected; do
    (cd "$STAGE" && "$ROOT/bin/qor" program fleet.rad -p COM1 --units "$units" </dev/null \
        >/dev/null 2>"$STAGE/units.err")
    status=$?
    [ $status -eq 2 ] || fail "qor program --units $units: status $status: $(cat "$STAGE/units.err")"
    [ "$(wc -l <"$STAGE/units.err")" -eq 1 ] && grep -qF -- "$expected" "$STAGE/units.err" ||
        fail "qor program --units $units said: $(cat "$STAGE/units.err")"
done <<CASES
$EXAMPLES/fleet-units.csv standard input is not a terminal
bad-units.csv bad-units.csv:3:2: ltr_id "250"
CASES
used+=" fleet-units.csv"
[ "$(tr ' ' '\n' <<<"$used" | grep . | sort -u)" = "$examples" ] ||
    fail "examples/ holds [$(echo $examples)], the cases use [$(echo $used)]"

# formats.md shows each example as it is, and points at no test files.
if [ -f "$SOURCE/docs/formats.md" ]; then
    for f in $examples; do
        awk -v name="$f" '
            index($0, "Example (`examples/" name "`") == 1 { found = 1; next }
            found == 1 && /^```$/ { found = 2; next }
            found == 2 && /^```$/ { exit }
            found == 2' "$SOURCE/docs/formats.md" >"$STAGE/shown"
        [ -s "$STAGE/shown" ] || fail "docs/formats.md shows no example examples/$f"
        cmp -s "$STAGE/shown" "$SOURCE/examples/$f" ||
            fail "docs/formats.md shows examples/$f otherwise than it is"
    done
    ! grep -n "tests/" "$SOURCE/docs/formats.md" || fail "docs/formats.md points at test files"
fi

# `make uninstall`: what the last installation put there goes, from below
# the DESTDIR it was given, and so do the directories it made once they are
# empty; what was there before, and what was put there since, stays. Each
# case: a staging directory, what is there before the installation, the
# installations, what is put there after, then what must be left.
MANIFEST=$BUILD/install_manifest_Unspecified.txt
RECORD=$BUILD/install_record_Unspecified.txt
uninstall_case() {  # NAME BEFORE INSTALLS AFTER LEFT: paths under DESTDIR, ' '-separated
    local name=$1 before=$2 installs=$3 after=$4 left=$5 dest=$STAGE/u-$1 f i
    mkdir -p "$dest" || fail "no staging directory"
    for f in $before; do mkdir -p "$dest/$(dirname "$f")" && echo "theirs" >"$dest/$f"; done
    for ((i = 0; i < installs; i++)); do
        run_make install "$dest" || fail "$name: make install: $(cat "$STAGE/make.log")"
    done
    for f in $after; do mkdir -p "$dest/$(dirname "$f")" && echo "theirs" >"$dest/$f"; done
    run_make uninstall "$dest" || fail "$name: make uninstall: status $?: $(cat "$STAGE/make.log")"
    got=$(cd "$dest" && find . -mindepth 1 | sed 's|^\./||' | sort | tr '\n' ' ')
    [ "$got" = "$left" ] || fail "$name: make uninstall left [$got], not [$left]"
    for f in $before $after; do
        [ "$(cat "$dest/$f")" = theirs ] || fail "$name: make uninstall changed $f"
    done
    [ ! -e "$MANIFEST" ] && [ ! -e "$RECORD" ] || fail "$name: make uninstall kept its records"
}
uninstall_case fresh "" 1 "" ""
uninstall_case twice "" 2 "" ""
uninstall_case theirs-before "usr/bin/tool usr/share/doc/other/README" 1 "" \
    "usr usr/bin usr/bin/tool usr/share usr/share/doc usr/share/doc/other usr/share/doc/other/README "
uninstall_case theirs-after "" 1 "usr/share/doc/qor/examples/mine.csv" \
    "usr usr/share usr/share/doc usr/share/doc/qor usr/share/doc/qor/examples usr/share/doc/qor/examples/mine.csv "

# Refusals, with nothing removed: a DESTDIR other than the one installed
# to, and no record at all. Without DESTDIR the recorded one is taken.
run_make install "$STAGE/u-kept" || fail "make install: $(cat "$STAGE/make.log")"
count=$(find "$STAGE/u-kept" -type f | wc -l)
run_make uninstall "$STAGE/u-other" && fail "make uninstall with another DESTDIR succeeded"
grep -qF "$STAGE/u-kept" "$STAGE/make.log" || fail "make uninstall with another DESTDIR: $(cat "$STAGE/make.log")"
[ "$(find "$STAGE/u-kept" -type f | wc -l)" -eq "$count" ] || fail "make uninstall with another DESTDIR removed files"
run_make uninstall "" || fail "make uninstall: $(cat "$STAGE/make.log")"
[ -z "$(ls -A "$STAGE/u-kept")" ] || fail "make uninstall without DESTDIR did not take the recorded one"
run_make uninstall "" && fail "make uninstall without a record succeeded"
grep -q "no record of an installation" "$STAGE/make.log" ||
    fail "make uninstall without a record: $(cat "$STAGE/make.log")"

# The dependency step that `make run` and `make test` take first, against
# stand-ins for dpkg-query, id, apt-get and sudo that record their calls.
SHIM=$STAGE/shim
mkdir -p "$SHIM"
cat >"$SHIM/dpkg-query" <<'SH'
#!/bin/bash
# -W -f=FORMAT PACKAGE...: a line "PACKAGE installed" for each one present.
for p in "$@"; do
    case $p in -*) continue ;; esac
    for m in $MISSING; do [ "$p" = "$m" ] && continue 2; done
    printf '%s installed\n' "$p"
done
SH
cat >"$SHIM/id" <<'SH'
#!/bin/bash
echo "$FAKE_UID"
SH
cat >"$SHIM/apt-get" <<'SH'
#!/bin/bash
echo "apt-get $*" >>"$CALLS"
SH
cat >"$SHIM/sudo" <<'SH'
#!/bin/bash
echo "sudo" >>"$CALLS"
exec "$@"
SH
chmod +x "$SHIM"/*
deps() {  # MISSING FAKE_UID [GROUP]: runs the script; its stderr in deps.err, the calls in calls
    rm -f "$STAGE/calls"
    MISSING=$1 FAKE_UID=$2 CALLS=$STAGE/calls PATH=$SHIM \
        "$BASH" "$SOURCE/scripts/install-deps" ${3:+"$3"} 2>"$STAGE/deps.err"
}
calls() { cat "$STAGE/calls" 2>/dev/null | tr '\n' '|'; }

deps "" 0 || fail "install-deps with everything installed: status $?"
[ ! -s "$STAGE/deps.err" ] || fail "install-deps with everything installed said: $(cat "$STAGE/deps.err")"
[ ! -e "$STAGE/calls" ] || fail "install-deps with everything installed ran: $(calls)"

deps "scdoc libcsv-dev" 0 || fail "install-deps as root: status $?"
[ "$(calls)" = "apt-get update -qq|apt-get install -y -qq libcsv-dev scdoc|" ] ||
    fail "install-deps as root ran: $(calls)"
grep -q "installing libcsv-dev scdoc" "$STAGE/deps.err" || fail "install-deps does not say what it installs"

deps "clang" 1000 fuzz || fail "install-deps fuzz through sudo: status $?"
[ "$(calls)" = "sudo|apt-get update -qq|sudo|apt-get install -y -qq clang|" ] ||
    fail "install-deps fuzz through sudo ran: $(calls)"
deps "clang" 1000 || fail "install-deps without the fuzz group: status $?"
[ ! -e "$STAGE/calls" ] || fail "install-deps installed the fuzz group unasked: $(calls)"

rm "$SHIM/sudo"
deps "tmux" 1000 && fail "install-deps without root and without sudo succeeded"
[ ! -e "$STAGE/calls" ] || fail "install-deps without root and without sudo ran: $(calls)"
grep -q "apt-get install tmux" "$STAGE/deps.err" || fail "install-deps does not say what to install"

deps "" 0 nonsense && fail "install-deps took an unknown group"

echo "PASS"
