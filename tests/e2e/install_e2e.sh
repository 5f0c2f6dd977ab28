#!/usr/bin/env bash
# The installed program: `cmake --install` into a temporary staging
# directory puts the programs, their manual pages and the documentation in
# place; the installed qor runs (its version, a check of a data file), the
# installed manual pages read back through man, and they name every command
# and option that the programs themselves offer.
set -uo pipefail
QOR=$1
BUILD=$2

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

STAGE=$(mktemp -d "${TMPDIR:-/tmp}/qor-install-e2e.XXXXXX") || fail "no temporary directory"
trap 'rm -rf "$STAGE"' EXIT

# The cmake that configured the build.
CMAKE=$(sed -n 's/^CMAKE_COMMAND:INTERNAL=//p' "$BUILD/CMakeCache.txt")
[ -x "$CMAKE" ] || CMAKE=cmake
SOURCE=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$BUILD/CMakeCache.txt")

DESTDIR="$STAGE/root" "$CMAKE" --install "$BUILD" --prefix /usr >"$STAGE/install.log" 2>&1 ||
    fail "cmake --install: $(cat "$STAGE/install.log")"
ROOT=$STAGE/root/usr
for f in bin/qor bin/qor-radio-sim share/man/man1/qor.1.gz share/man/man1/qor-radio-sim.1.gz \
    share/doc/qor/README.md; do
    [ -f "$ROOT/$f" ] || fail "not installed: /usr/$f"
done
if [ -f "$SOURCE/docs/formats.md" ]; then
    cmp -s "$SOURCE/docs/formats.md" "$ROOT/share/doc/qor/formats.md" ||
        fail "docs/formats.md is not installed as share/doc/qor/formats.md"
fi
[ -x "$ROOT/bin/qor" ] && [ -x "$ROOT/bin/qor-radio-sim" ] || fail "the programs are not executable"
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
for word in QOR_COM1 QOR_COM4 /dev/ttyUSB1 eeprom.dum "LCK..DEVICE" 130; do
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
