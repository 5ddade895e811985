#!/bin/sh
# Makes harkwave-sample.wav: about 26 s of 44100 Hz stereo 16-bit PCM with
# stretches of speech, music and silence, from espeak-ng and sox alone.
#   0 - 8 s   speech (espeak-ng)
#   8 - 10 s  silence
#  10 - 19 s  music: a plucked melody over sustained chords (sox synth)
#  19 - 21 s  silence
#  21 - end   speech again
# Usage: samples/make-sample.sh [OUTPUT.wav]
set -eu
out=${1:-$(dirname "$0")/harkwave-sample.wav}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fmt="-r 44100 -c 2 -b 16 -e signed-integer"

speech() {  # speech <file> <seconds> <text>
    espeak-ng -v en-us -s 150 -w "$work/raw-$1" "$3"
    # shellcheck disable=SC2086
    sox -V1 "$work/raw-$1" $fmt "$work/$1" norm -3 pad 0 "$2" trim 0 "$2"
}

silence() {  # silence <file> <seconds>
    # shellcheck disable=SC2086
    sox -n $fmt "$work/$1" trim 0 "$2"
}

speech a.wav 8 "Harkwave listens to the audio as it streams in. Every second is put into one of three classes, with a confidence that says how sure it is."
silence b.wav 2

# Melody: one plucked note per 0.375 s, over a chord that changes every 1.5 s.
notes="E4 G4 C5 G4 F4 A4 C5 A4 D4 G4 B4 G4 E4 G4 C5 E5 A3 C4 E4 C4 F4 A4 C5 A4"
chords="C3:E3:G3 F3:A3:C4 G3:B3:D4 C3:E3:G3 A2:C3:E3 F3:A3:C4"
i=0
for n in $notes; do
    sox -n -r 44100 -c 1 -b 16 "$work/note$i.wav" synth 0.375 pluck "$n" vol 0.5 fade 0 0.375 0.05
    i=$((i + 1))
done
sox $(i=0; for n in $notes; do echo "$work/note$i.wav"; i=$((i + 1)); done) "$work/melody.wav"
i=0
for c in $chords; do
    set -- $(echo "$c" | tr ':' ' ')
    sox -n -r 44100 -c 1 -b 16 "$work/chord$i.wav" synth 1.5 sine "$1" sine "$2" sine "$3" remix - vol 0.25 fade 0.05 1.5 0.1
    i=$((i + 1))
done
sox $(i=0; for c in $chords; do echo "$work/chord$i.wav"; i=$((i + 1)); done) "$work/chords.wav"
# shellcheck disable=SC2086
sox -m "$work/melody.wav" "$work/chords.wav" $fmt "$work/c.wav" norm -3 trim 0 9

silence d.wav 2
speech e.wav 5 "Then comes the music, and after it, some silence. That is all."
sox "$work/a.wav" "$work/b.wav" "$work/c.wav" "$work/d.wav" "$work/e.wav" "$out"
echo "wrote $out ($(soxi -D "$out") s)"
