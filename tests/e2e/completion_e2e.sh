#!/usr/bin/env bash
# The shells' completion as it is installed: once by `cmake --install` below
# a DESTDIR, once from the Debian package's own files (built by CPack, its
# list of files and its maintainer checked, unpacked with dpkg-deb, never
# installed on this machine). Each tree's bash
# completion is loaded the way bash-completion loads it, and its zsh
# completion through zsh's completion system on a pseudo-terminal; both must
# offer exactly the commands and options that the programs' --help lists,
# the values of --format, the serial ports, and files by what they hold.
set -uo pipefail
QOR=$1
BUILD=$2

. "$(dirname "$0")/install_helpers.sh" completion

CMAKE=$(sed -n 's/^CMAKE_COMMAND:INTERNAL=//p' "$BUILD/CMakeCache.txt")
[ -x "$CMAKE" ] || CMAKE=cmake
CPACK=$(sed -n 's/^CMAKE_CPACK_COMMAND:INTERNAL=//p' "$BUILD/CMakeCache.txt")
[ -x "$CPACK" ] || CPACK=cpack
BASH_COMPLETION=/usr/share/bash-completion/bash_completion
[ -f "$BASH_COMPLETION" ] || fail "bash-completion is not installed (scripts/install-deps installs it)"
command -v zsh >/dev/null || fail "zsh is not installed (scripts/install-deps installs it)"

# The component named, so that this installation keeps its own manifest and
# leaves the build's install_manifest.txt (what `make uninstall` reads) alone.
install_tree() {  # DESTDIR PREFIX
    DESTDIR=$1 "$CMAKE" --install "$BUILD" --component Unspecified --prefix "$2" \
        >"$STAGE/install.log" 2>&1 || fail "cmake --install --prefix $2: $(cat "$STAGE/install.log")"
}
install_tree "$STAGE/staged" /usr

# The package, and the files it would put on the machine. Making it leaves
# the build's install_manifest.txt, the record of `make install`, as it was.
manifest_before=$(cat "$BUILD/install_manifest.txt" 2>/dev/null || echo "(none)")
(cd "$BUILD" && "$CPACK" -G DEB -B "$STAGE/package") >"$STAGE/cpack.log" 2>&1 ||
    fail "cpack: $(cat "$STAGE/cpack.log")"
[ "$(cat "$BUILD/install_manifest.txt" 2>/dev/null || echo "(none)")" = "$manifest_before" ] ||
    fail "making the package rewrote $BUILD/install_manifest.txt"
debs=("$STAGE"/package/qor_*.deb)
[ -f "${debs[0]}" ] || fail "cpack made no package: $(ls "$STAGE/package")"
dpkg-deb -c "${debs[0]}" >"$STAGE/deb.list" || fail "dpkg-deb -c: status $?"
for f in /usr/share/bash-completion/completions/qor /usr/share/bash-completion/completions/qor-radio-sim \
    /usr/share/zsh/vendor-completions/_qor /usr/share/zsh/vendor-completions/_qor-radio-sim \
    /usr/share/doc/qor/copyright /usr/share/doc/qor/LICENSE /usr/share/doc/qor/examples/fleet-plan.csv; do
    grep -qE " \.$f\$" "$STAGE/deb.list" || fail "the package does not hold $f"
done
# Its maintainer is the build's setting.
maintainer=$(sed -n 's/^QOR_PACKAGE_MAINTAINER:STRING=//p' "$BUILD/CMakeCache.txt")
[ -n "$maintainer" ] && [ "$(dpkg-deb -f "${debs[0]}" Maintainer)" = "$maintainer" ] ||
    fail "the package's Maintainer is '$(dpkg-deb -f "${debs[0]}" Maintainer)', the setting '$maintainer'"
dpkg-deb -x "${debs[0]}" "$STAGE/deb" || fail "dpkg-deb -x: status $?"

# The directories the shells look in: bash-completion's own for the prefix
# /usr, and zsh's function path, for /usr and for /usr/local (what `make
# install` uses unless told otherwise).
completionsdir=$(pkg-config --variable=completionsdir bash-completion 2>/dev/null)
[ "$completionsdir" = /usr/share/bash-completion/completions ] ||
    fail "bash-completion's completionsdir is '$completionsdir'"
install_tree "$STAGE/local" /usr/local
for tree in "$STAGE/staged:/usr" "$STAGE/local:/usr/local"; do
    root=${tree%%:*} prefix=${tree#*:}
    [ -f "$root$prefix/share/bash-completion/completions/qor" ] &&
        [ -f "$root$prefix/share/bash-completion/completions/qor-radio-sim" ] ||
        fail "no bash completion in $prefix/share/bash-completion/completions"
    zsh_files=("$root$prefix"/share/zsh/*/_qor)
    [ ${#zsh_files[@]} -eq 1 ] && [ -f "${zsh_files[0]}" ] || fail "no one zsh completion under $prefix"
    zsh_dir=${zsh_files[0]%/_qor}
    [ -f "$zsh_dir/_qor-radio-sim" ] || fail "qor-radio-sim's zsh completion is not beside qor's"
    zsh -fc 'print -rl -- $fpath' | grep -qxF -- "${zsh_dir#"$root"}" ||
        fail "zsh does not look in ${zsh_dir#"$root"}"
done

# What the programs say they take.
options_of() {  # the options of a --help text's Options section, one a line
    awk '/^Options:$/ { on = 1; next } on && /^[^ ]/ { on = 0 } on && /^  -/ { print $1 }' |
        tr ',' '\n' | sort -u
}
commands=$("$QOR" --help | awk '/^[A-Za-z]*ommands:$/ { on = 1; next } on && NF == 0 { on = 0 }
    on { print $1 }' | sort)
[ -n "$commands" ] || fail "qor --help lists no commands"
global=$("$QOR" --help | options_of)
[ -n "$global" ] || fail "qor --help lists no options"
# After a command, the global options but --version, which is for qor alone.
after_command=$(grep -vx -- --version <<<"$global")
QOR_SIM=$(dirname "$QOR")/qor-radio-sim
[ -x "$QOR_SIM" ] || fail "no qor-radio-sim beside $QOR"
sim_options=$("$QOR_SIM" --help | grep -oE -- '--[a-z][a-z0-9-]*' | sort -u)
[ -n "$sim_options" ] || fail "qor-radio-sim --help lists no options"

# The cases: a command line (completed at its end) and the candidates it
# must give, exactly. Each file case runs in a directory holding these:
FILES=$STAGE/files
mkdir -p "$FILES/sub" || fail "no fixture directory"
for f in radio.rad OLD.RAD plan.csv plan.json units.csv notes.txt; do : >"$FILES/$f"; done
ports=$(
    printf '%s\n' COM1 COM2 COM3 COM4
    for d in /dev/ttyS* /dev/ttyUSB* /dev/ttyACM* /dev/serial/by-id/*; do [ -e "$d" ] && echo "$d"; done
)
CASES=$STAGE/cases
: >"$CASES"
case_line() {  # LINE EXPECTED...: one case
    local line=$1
    shift
    printf '%s\t%s\n' "$line" "$(printf '%s\n' "$@" | sort -u | tr '\n' ' ')" >>"$CASES"
}
# shellcheck disable=SC2086
{
    case_line "qor " $commands
    case_line "qor pro" program
    case_line "qor -" $global
    case_line "qor -v " $commands
    for c in $commands; do
        case_line "qor $c -" $( ("$QOR" "$c" --help | options_of; echo "$after_command") | sort -u)
        # Every option whose values --help names completes to those values.
        "$QOR" "$c" --help | sed -nE 's/^  (-[a-z],)?(--[a-z-]+) [^ ]*\{([^}]*)\}.*/\2 \3/p' |
            while read -r option values; do
                case_line "qor $c $option " ${values//,/ }
                case_line "qor $c $option=" ${values//,/ }
            done
    done
    # The register's own commands, and the options of each.
    register_commands=$("$QOR" register --help | awk '/^[A-Za-z]*ommands:$/ { on = 1; next }
        on && NF == 0 { on = 0 } on { print $1 }' | sort)
    [ -n "$register_commands" ] || fail "qor register --help lists no commands"
    case_line "qor register " $register_commands
    for c in $register_commands; do
        case_line "qor register $c -" $( ("$QOR" register "$c" --help | options_of; echo "$after_command") | sort -u)
    done
    case_line "qor register copy " OLD.RAD notes.txt plan.csv plan.json radio.rad sub units.csv
    case_line "qor-radio-sim --" $sim_options
    case_line "qor report " OLD.RAD radio.rad sub
    case_line "qor check radio.rad " OLD.RAD radio.rad sub
    case_line "qor diff radio.rad " OLD.RAD radio.rad sub
    case_line "qor -q export " OLD.RAD radio.rad sub
    case_line "qor export radio.rad -o " plan.csv plan.json sub units.csv
    case_line "qor export radio.rad --systems " plan.csv sub units.csv
    case_line "qor import " plan.csv plan.json sub units.csv
    case_line "qor import plan.csv --systems " plan.csv sub units.csv
    case_line "qor import plan.csv --base " OLD.RAD radio.rad sub
    case_line "qor import plan.csv --output " OLD.RAD radio.rad sub
    case_line "qor program radio.rad --units " plan.csv sub units.csv
    case_line "qor program radio.rad --backup " sub
    case_line "qor program radio.rad --log " OLD.RAD notes.txt plan.csv plan.json radio.rad sub units.csv
    case_line "qor program radio.rad -p " $ports
    case_line "qor program radio.rad -p COM1 --port C" COM1 COM2 COM3 COM4
    case_line "qor read --port ./s" sub
    case_line "qor verify radio.rad -p " $ports
    case_line "qor read -o " OLD.RAD radio.rad sub
    case_line "qor-radio-sim --image " OLD.RAD radio.rad sub
    case_line "qor-radio-sim --count 2 --save " OLD.RAD radio.rad sub
}
grep -q "^qor export --format=" "$CASES" || fail "no values of export's --format in its --help"
cut -f1 "$CASES" >"$STAGE/lines"

# bash: bash-completion finds the completion by the command's name in the
# tree's share/bash-completion/completions (through XDG_DATA_DIRS, as it
# does /usr/share's), then the completion function runs as readline runs
# it, the line split into words as COMP_WORDBREAKS splits it.
cat >"$STAGE/complete.bash" <<'SH'
# bash complete.bash BASH_COMPLETION TREE_SHARE LINES OUT
source "$1" || exit 3
export XDG_DATA_DIRS=$2
n=0
while IFS= read -r line; do
    n=$((n + 1))
    spaced=${line//=/ = }
    read -ra COMP_WORDS <<<"$spaced"
    [[ $line == *[\ =] ]] && COMP_WORDS+=('')
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$line COMP_POINT=${#line}
    COMPREPLY=()
    cmd=${COMP_WORDS[0]}
    complete -p "$cmd" >/dev/null 2>&1 || __load_completion "$cmd" || { echo "$n	(no completion)"; continue; }
    spec=$(complete -p "$cmd")
    [[ $spec == *" -F "* ]] || { echo "$n	(not a function)"; continue; }
    fn=${spec#* -F }
    fn=${fn%% *}
    "$fn" "$cmd" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    for m in "${COMPREPLY[@]}"; do printf '%s\t%s\n' "$n" "$m"; done
done <"$3" >"$4"
SH

# zsh: an interactive zsh on a pseudo-terminal with the tree's completion
# directory first in its function path and the completion system started;
# a key bound to completion records every match compadd is given (nothing is
# inserted or listed), then the line is cleared and a marker printed, which
# is waited for before the next line.
cat >"$STAGE/complete.zsh" <<'SH'
# zsh -f complete.zsh COMPLETION_DIR LINES OUT
zmodload zsh/zpty || exit 3
fp=$1 lines=$2 out=$3
: >| $out
zpty qc zsh -f -i || exit 3
# Every input waits for the prompt, so that nothing is typed before the line
# editor is there to read it.
prompt() { zpty -r qc reply '*QC> ' || exit 3 }
zpty -w qc "PS1='Q''C> ' RPS1=''; fpath=(${(q)fp} \$fpath); autoload -Uz compinit; compinit -u -D"
prompt
zpty -w qc '_qc() { compadd() { local -a m; builtin compadd -O m "$@"; (( $#m )) && print -rl -- ${qn}$'"'\t'"'${^m} >>| $qo; builtin compadd "$@" }; _main_complete; unfunction compadd; compstate[insert]=; compstate[list]= }'
prompt
zpty -w qc "zle -C qc complete-word _qc; bindkey '^T' qc; qo=${(q)out}"
prompt
n=0
while IFS= read -r q; do
  (( n++ ))
  zpty -w qc "qn=$n"
  prompt
  zpty -w -n qc "$q"$'\C-t'
  zpty -w qc $'\C-u'"print DO''NE_${n}_"
  zpty -r qc reply "*DONE_${n}_*" || exit 3
  prompt
done < $lines
zpty -d qc
SH

# Compares each case with what a shell offered: the candidates as a set,
# a directory's trailing slash and a leading ./ left off (zsh gives a file's
# name without the directory typed before it).
check_cases() {  # SHELL TREE OUT
    local n=0 line expected got
    while IFS=$'\t' read -r line expected; do
        n=$((n + 1))
        got=$(awk -F'\t' -v n=$n '$1 == n { sub(/\/$/, "", $2); sub(/^\.\//, "", $2); print $2 }' "$3" | sort -u | tr '\n' ' ')
        [ "$got" = "$expected" ] ||
            fail "$1 in $2: '$line' offers [${got% }], not [${expected% }]" \
                "(completions/bash and completions/zsh keep the commands and options)"
    done <"$CASES"
}

for tree in "$STAGE/staged" "$STAGE/deb"; do
    (cd "$FILES" && HOME=$STAGE bash --norc --noprofile "$STAGE/complete.bash" "$BASH_COMPLETION" \
        "$tree/usr/share" "$STAGE/lines" "$STAGE/bash.out") || fail "bash completion: status $?"
    check_cases bash "$tree" "$STAGE/bash.out"
    (cd "$FILES" && HOME=$STAGE timeout 60 zsh -f "$STAGE/complete.zsh" \
        "$tree/usr/share/zsh/vendor-completions" "$STAGE/lines" "$STAGE/zsh.out") ||
        fail "zsh completion: status $?"
    check_cases zsh "$tree" "$STAGE/zsh.out"
done

echo "PASS"
