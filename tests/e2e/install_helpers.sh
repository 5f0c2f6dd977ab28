# Shared by the scripts that install into a staging directory: fail, the
# staging directory $STAGE (named after the script, given as $1) with the
# lock directory of the serial ports and the shop register in it, and the removal at the end of
# the records its installations leave in $BUILD, while the records of any
# other installation stay.
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

STAGE=$(mktemp -d "${TMPDIR:-/tmp}/qor-$1-e2e.XXXXXX") || fail "no temporary directory"
# The serial ports' lock directory of this script alone.
export QOR_LOCK_DIR=$STAGE/locks
mkdir "$QOR_LOCK_DIR"
# The shop register the radio commands record into, of this script alone.
export QOR_REGISTER=$STAGE/register.sqlite
forget_installs() {
    local record=$BUILD/install_record_Unspecified.txt first
    if [ -f "$record" ] && IFS= read -r first <"$record" && [[ $first == "DESTDIR=$STAGE/"* ]]; then
        rm -f "$record" "$BUILD/install_manifest_Unspecified.txt"
    fi
    rm -rf "$STAGE"
}
trap forget_installs EXIT
