#!/usr/bin/python3
"""Makes a labelled set of real recordings from Debian's packages, one folder
per kind of content, beside the synthetic set of make_labelled_set.py:

- telephone prompts: asterisk-core-sounds-en-wav (568 prompts read by one
  speaker, about 25 minutes), joined into files of about a minute;
- read speech: pocketsphinx-testdata (its test utterances: spoken card
  numbers and LibriVox readings, a few seconds each), joined as the prompts;
- music: wesnoth-1.16-music, drascula-music, hyperrogue-music (game
  soundtracks; not hyperrogue's sound effects) and asterisk-moh-opsound-wav
  (music on hold), as they are (the few files whose Ogg headers FFmpeg
  refuses converted to FLAC by sox);
- drums: sonic-pi-samples' kicks, snares, drum hits, percussion, tabla and
  loops, and ambient sound: its ambi_ samples; most are under a second, so
  the files of one content are joined into files of about 30 seconds;
- game dialogue: hedgewars-data's voice packs (the characters' spoken lines
  in several accents and five languages; not the vocoded or sung packs),
  joined likewise.

Each recording is labelled wholly as its kind; SOURCES.md in OUT lists every
file, its package and the package's licences (from its copyright file).
The packages are large (about 450 MB): as root the script installs what is
missing with apt-get; neither install-deps nor CI does.

    evaluation/make_real_set.py OUT    # then: evaluation/measure_classes.py OUT
"""

import glob
import os
import re
import subprocess
import sys

PACKAGES = ("asterisk-core-sounds-en-wav", "pocketsphinx-testdata", "wesnoth-1.16-music", "drascula-music",
            "hyperrogue-music", "asterisk-moh-opsound-wav", "sonic-pi-samples", "hedgewars-data")
SONIC_PI = "/usr/share/sonic-pi/samples"
DRUM_PREFIXES = ("bd_", "sn_", "drum_", "perc_", "tabla_", "loop_")
JOINED_FORMAT = ["-r", "44100", "-c", "1", "-b", "16", "-e", "signed-integer"]


def install(packages):
    missing = [p for p in packages
               if subprocess.run(["dpkg-query", "-W", "-f=${Status}", p], capture_output=True, text=True).stdout
               != "install ok installed"]
    if not missing:
        return
    if os.geteuid() != 0:
        sys.exit("as root, install first: apt-get install --no-install-recommends " + " ".join(missing))
    subprocess.run(["apt-get", "install", "-y", "-q", "--no-install-recommends", *missing], check=True)


def files_of(package, pattern):
    listed = subprocess.run(["dpkg", "-L", package], capture_output=True, text=True, check=True).stdout.split("\n")
    return sorted(path for path in listed if re.search(pattern, path) and os.path.isfile(path))


def licences(package):
    with open(f"/usr/share/doc/{package}/copyright", encoding="utf-8", errors="replace") as f:
        found = sorted(set(m.strip() for m in re.findall(r"^License:[ \t]*(\S.*)$", f.read(), re.M)))
    return ", ".join(found) if found else f"see /usr/share/doc/{package}/copyright"


def ffmpeg_reads(path):
    return subprocess.run(["ffprobe", "-v", "error", path], capture_output=True).returncode == 0


def duration(path):
    return float(subprocess.run(["soxi", "-D", path], capture_output=True, text=True, check=True).stdout)


def join(paths, out, seconds):
    """Joins `paths` in order into files of about `seconds` each: out-001.wav, ..."""
    made = []
    group, length = [], 0.0
    for path in paths + [None]:
        if path is not None:
            group.append(path)
            length += duration(path)
        if group and (path is None or length >= seconds):
            name = f"{out}-{len(made) + 1:03d}.wav"
            # Each piece converted on its own, so that rates and channels may differ.
            pieces = []
            for index, piece in enumerate(group):
                converted = f"{name}.{index}.wav"
                subprocess.run(["sox", "-V1", piece, *JOINED_FORMAT, converted], check=True)
                pieces.append(converted)
            subprocess.run(["sox", "-V1", *pieces, name], check=True)
            for piece in pieces:
                os.remove(piece)
            made.append((name, list(group)))
            group, length = [], 0.0
    return made


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    install(PACKAGES)
    kinds = {
        "telephone prompts": [("asterisk-core-sounds-en-wav", files_of("asterisk-core-sounds-en-wav", r"/sounds/.*\.wav$"), 60)],
        "read speech": [("pocketsphinx-testdata", files_of("pocketsphinx-testdata", r"\.wav$"), 30)],
        "music": [("wesnoth-1.16-music", files_of("wesnoth-1.16-music", r"\.ogg$"), None),
                  ("drascula-music", files_of("drascula-music", r"/drascula/audio/.*\.ogg$"), None),
                  ("hyperrogue-music", files_of("hyperrogue-music", r"/music/.*\.ogg$"), None),
                  ("asterisk-moh-opsound-wav", files_of("asterisk-moh-opsound-wav", r"\.wav$"), None)],
        "drums": [("sonic-pi-samples", [p for p in files_of("sonic-pi-samples", r"/samples/.*\.flac$")
                                        if os.path.basename(p).startswith(DRUM_PREFIXES)], 30)],
        "ambient": [("sonic-pi-samples", [p for p in files_of("sonic-pi-samples", r"/samples/ambi_.*\.flac$")], 30)],
        # Spoken lines of the game's characters; the vocoded and the sung packs left out.
        "game dialogue": [("hedgewars-data", files_of("hedgewars-data", r"/voices/(?!Robot/|Singer/)[^/]+/[^/]+\.ogg$"),
                           30)],
    }
    sources = ["# Sources of the real labelled set", "",
               "Every recording is labelled wholly as the kind of its folder.", ""]
    for kind, groups in kinds.items():
        folder = os.path.join(out, kind.replace(" ", "-"))
        os.makedirs(folder, exist_ok=True)
        sources += [f"## {kind}", ""]
        for package, paths, join_seconds in groups:
            sources.append(f"From `{package}` (licences: {licences(package)}):")
            sources.append("")
            if join_seconds:
                stem = os.path.join(folder, package)
                for name, parts in join(paths, stem, join_seconds):
                    sources.append(f"- `{os.path.basename(name)}`: " + ", ".join(f"`{p}`" for p in parts))
            else:
                for path in paths:
                    link = os.path.join(folder, f"{package}-{os.path.basename(path)}")
                    if os.path.lexists(link):
                        os.remove(link)
                    if ffmpeg_reads(path):
                        os.symlink(path, link)
                        sources.append(f"- `{os.path.basename(link)}`: `{path}`")
                    else:
                        # A few Ogg files whose headers FFmpeg refuses but sox reads.
                        link = os.path.splitext(link)[0] + ".flac"
                        subprocess.run(["sox", "-V1", path, link], check=True)
                        sources.append(f"- `{os.path.basename(link)}`: `{path}`, converted by sox (FFmpeg refuses "
                                       "its Ogg headers)")
            sources.append("")
    with open(os.path.join(out, "SOURCES.md"), "w", encoding="utf-8") as f:
        f.write("\n".join(sources))


if __name__ == "__main__":
    main()
