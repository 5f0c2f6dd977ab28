#!/usr/bin/env bash
# read: the data file equals the radio's memory; a radio whose image the
# reader refuses gives no file.
. "$(dirname "$0")/cli_radio_helpers.sh"

unit_image 101 >"$D/held.rad"
start_sim held --image "$D/held.rad"
run_qor read read --port "$D/held" -o "$D/read.rad" --yes
expect_status read 0
cmp -s "$D/read.rad" "$D/held.rad" || fail "the data file read is not the radio's memory"
start_sim blank
run_qor read_blank read --port "$D/blank" -o "$D/blank.rad" --yes
expect_status read_blank 1
expect_stderr read_blank "not one this program reads"
[ -e "$D/blank.rad" ] && fail "a refused image was written"
echo "radio command line, read: ok"
