#!/usr/bin/python3
"""Makes a labelled set of recordings, one folder per kind of content.

Everything comes from Debian's packages: speech from espeak-ng (several
languages and voices), music from fluidsynth playing MIDI written here with the
TimGM6mb sound font (piano, strings, guitar, organ, a band with drums) and from
sox's synthesiser, noise and silence from sox, speech over music mixed by sox.
The same command gives the same files (sox runs with -R).

    evaluation/make_labelled_set.py OUT    # OUT/speech/*.wav, OUT/music/*.wav, ...
"""

import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile

RATE = 44100
SOUND_FONT = "/usr/share/sounds/sf2/TimGM6mb.sf2"
KINDS = ("speech", "music", "silence", "noise", "speech over music")

TEXTS = {
    "en": [
        "The committee met on Tuesday to discuss the budget for the coming year. "
        "Several members asked for more time, and the chair agreed to a second meeting next week.",
        "Turn left at the second light, then keep going until you see the old church. "
        "The shop is on the corner, opposite the bakery, and it opens at nine.",
        "Scientists have found that the river carries less water every summer. "
        "Farmers along its banks are already changing the crops they plant.",
    ],
    "de": ["Der Zug nach Hamburg fährt heute von Gleis sieben ab. Bitte beachten Sie die geänderte Abfahrtszeit."],
    "fr": ["Le marché ouvre tous les samedis sur la place de la mairie. On y trouve des fruits, du fromage et du pain."],
    "es": ["Mañana por la mañana habrá lluvia en el norte, y por la tarde el cielo se despejará en todo el país."],
}
VOICES = [("en-us", "en", 150), ("en-gb+f3", "en", 170), ("en-us+m3", "en", 130), ("de", "de", 150),
          ("fr+f2", "fr", 160), ("es+m1", "es", 150)]


def run(*args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def sox(*args):
    run("sox", "-R", "-V1", *args)


FORMAT = ["-r", str(RATE), "-c", "1", "-b", "16", "-e", "signed-integer"]


def speech(work, name, voice, language, speed, text):
    raw = os.path.join(work, name + "-raw.wav")
    run("espeak-ng", "-v", voice, "-s", str(speed), "-w", raw, text)
    out = os.path.join(work, name + ".wav")
    sox(raw, *FORMAT, out, "norm", "-3")
    return out


# A small Standard MIDI File writer: one track per part, 480 ticks per beat.
def _variable_length(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))


def write_midi(path, parts, tempo_us=500000):
    """parts: list of (channel, program, [(start_tick, length_ticks, note, velocity)])."""
    tracks = []
    for channel, program, notes in parts:
        events = []
        for start, length, note, velocity in notes:
            events.append((start, 1, bytes([0x90 | channel, note, velocity])))
            events.append((start + length, 0, bytes([0x80 | channel, note, 0])))
        events.sort(key=lambda e: (e[0], e[1]))
        data = bytearray(b"\x00\xff\x51\x03" + tempo_us.to_bytes(3, "big"))
        if channel != 9:
            data += b"\x00" + bytes([0xC0 | channel, program])
        now = 0
        for tick, _, message in events:
            data += _variable_length(tick - now) + message
            now = tick
        data += b"\x00\xff\x2f\x00"
        tracks.append(b"MTrk" + struct.pack(">I", len(data)) + bytes(data))
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), 480) + b"".join(tracks))


SCALE = [0, 2, 4, 5, 7, 9, 11]
PROGRESSION = [(0, 4, 7), (9, 12, 16), (5, 9, 12), (7, 11, 14)]  # I vi IV V


def song(rng, bars, root, melody_program, chord_program, drums, bass_program=None):
    beat = 480
    melody, chords, bass, kit = [], [], [], []
    for bar in range(bars):
        chord = PROGRESSION[bar % len(PROGRESSION)]
        start = bar * 4 * beat
        for tone in chord:
            chords.append((start, 4 * beat - 20, root - 12 + tone, 60))
        if bass_program is not None:
            for b in range(4):
                bass.append((start + b * beat, beat - 40, root - 24 + chord[0], 80))
        t = 0
        while t < 4 * beat:
            length = rng.choice([beat // 2, beat, beat, 3 * beat // 2])
            length = min(length, 4 * beat - t)
            degree = rng.randrange(len(SCALE))
            melody.append((start + t, length - 10, root + SCALE[degree] + 12 * rng.choice([0, 0, 1]), 90))
            t += length
        if drums:
            for b in range(8):
                kit.append((start + b * beat // 2, 60, 42, 70))  # closed hi-hat
            for b in (0, 2):
                kit.append((start + b * beat, 100, 36, 100))  # bass drum
            for b in (1, 3):
                kit.append((start + b * beat, 100, 38, 90))  # snare
    parts = [(0, melody_program, melody), (1, chord_program, chords)]
    if bass_program is not None:
        parts.append((2, bass_program, bass))
    if drums:
        parts.append((9, 0, kit))
    return parts


def music_from_midi(work, name, parts, tempo_us):
    midi = os.path.join(work, name + ".mid")
    write_midi(midi, parts, tempo_us)
    raw = os.path.join(work, name + "-raw.wav")
    run("fluidsynth", "-ni", "-g", "0.6", "-r", str(RATE), "-F", raw, SOUND_FONT, midi)
    out = os.path.join(work, name + ".wav")
    sox(raw, *FORMAT, out, "norm", "-3", "silence", "1", "0.05", "0.1%", "reverse", "silence", "1", "0.05", "0.1%",
        "reverse")
    return out


def synth_music(work, name):
    """A plucked melody over sine chords, as the bundled sample's music."""
    notes = "E4 G4 C5 G4 F4 A4 C5 A4 D4 G4 B4 G4 E4 G4 C5 E5 A3 C4 E4 C4 F4 A4 C5 A4".split() * 2
    pieces = []
    for i, note in enumerate(notes):
        piece = os.path.join(work, f"{name}-n{i}.wav")
        sox("-n", *FORMAT, piece, "synth", "0.375", "pluck", note, "vol", "0.5", "fade", "0", "0.375", "0.05")
        pieces.append(piece)
    melody = os.path.join(work, name + "-melody.wav")
    sox(*pieces, melody)
    chords = []
    for i, chord in enumerate(["C3 E3 G3", "F3 A3 C4", "G3 B3 D4", "C3 E3 G3", "A2 C3 E3", "F3 A3 C4"] * 2):
        piece = os.path.join(work, f"{name}-c{i}.wav")
        a, b, c = chord.split()
        sox("-n", *FORMAT, piece, "synth", "1.5", "sine", a, "sine", b, "sine", c, "remix", "-", "vol", "0.25",
            "fade", "0.05", "1.5", "0.1")
        chords.append(piece)
    bed = os.path.join(work, name + "-chords.wav")
    sox(*chords, bed)
    out = os.path.join(work, name + ".wav")
    sox("-m", melody, bed, *FORMAT, out, "norm", "-3")
    return out


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    for tool in ("espeak-ng", "sox", "fluidsynth"):
        if shutil.which(tool) is None:
            sys.exit(f"{tool} is missing: scripts/install-deps installs it")
    if not os.path.exists(SOUND_FONT):
        sys.exit(f"{SOUND_FONT} is missing: install timgm6mb-soundfont")
    rng = random.Random(2026)
    with tempfile.TemporaryDirectory() as work:
        made = {kind: [] for kind in KINDS}

        for i, (voice, language, speed) in enumerate(VOICES):
            texts = TEXTS[language]
            text = " ".join(texts if language != "en" else texts[i % 3:] + texts[:i % 3])
            made["speech"].append((f"{voice.replace('+', '-')}.wav", speech(work, f"s{i}", voice, language, speed, text)))

        songs = [
            ("piano", song(rng, 16, 60, 0, 0, False), 500000),
            ("strings", song(rng, 12, 62, 40, 48, False), 600000),
            ("guitar-band", song(rng, 16, 64, 25, 24, True, 33), 450000),
            ("organ", song(rng, 12, 57, 19, 19, False, 32), 550000),
            ("brass-band", song(rng, 16, 60, 56, 61, True, 34), 420000),
        ]
        for name, parts, tempo in songs:
            made["music"].append((name + ".wav", music_from_midi(work, name, parts, tempo)))
        made["music"].append(("synth.wav", synth_music(work, "synth")))

        for name, effect in [("digital.wav", []), ("room-tone.wav", ["synth", "pinknoise", "vol", "0.001"]),
                             ("hum.wav", ["synth", "sine", "50", "vol", "0.002"])]:
            path = os.path.join(work, name)
            sox("-n", *FORMAT, path, "trim", "0", "30", *effect)
            made["silence"].append((name, path))

        for colour, level in [("white", "0.3"), ("pink", "0.5"), ("brown", "0.7"), ("white", "0.05")]:
            name = f"{colour}-{level}.wav"
            path = os.path.join(work, name)
            sox("-n", *FORMAT, path, "synth", "30", colour + "noise", "vol", level)
            made["noise"].append((name, path))

        for (speech_name, speech_path), (music_name, music_path), gain in zip(
                made["speech"][:4], made["music"][:4], ["-8", "-12", "-8", "-14"]):
            quieter = os.path.join(work, "bed-" + music_name)
            sox(music_path, quieter, "gain", gain, "repeat", "3")
            mixed = os.path.join(work, "mix-" + speech_name)
            length = subprocess.run(["soxi", "-D", speech_path], check=True, capture_output=True, text=True).stdout
            sox("-m", speech_path, quieter, *FORMAT, mixed, "norm", "-3", "trim", "0", length.strip())
            made["speech over music"].append((f"{speech_name[:-4]}+{music_name}", mixed))

        for kind, files in made.items():
            folder = os.path.join(out, kind.replace(" ", "-"))
            os.makedirs(folder, exist_ok=True)
            for name, path in files:
                shutil.copyfile(path, os.path.join(folder, name))
    print(f"wrote the labelled set to {out}")


if __name__ == "__main__":
    main()
