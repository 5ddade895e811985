#!/bin/sh
# Standard input redirected from a file whose first bytes were read already:
# the rest is analysed from where it stands, as a pipe of the rest would be,
# with workers too. Usage: redirected_past_start.sh HARKWAVE RAW_48000_MONO WORK
set -eu
harkwave=$1 raw=$2 work=$3
mkdir -p "$work"
format="--raw --rate 48000 --channels 1"
# dd moves the shared position 4 bytes in without reading anything else.
{ dd bs=4 skip=1 count=0 2>/dev/null; "$harkwave" features $format --threads 4 -; } < "$raw" > "$work/rest.csv"
tail -c +5 "$raw" | "$harkwave" features $format - > "$work/piped.csv"
"$harkwave" features $format "$raw" > "$work/whole.csv"
cmp "$work/rest.csv" "$work/piped.csv"
if cmp -s "$work/rest.csv" "$work/whole.csv"; then
    echo "the whole file was analysed, not what followed the position" >&2
    exit 1
fi
