#!/usr/bin/python3
"""Writes a WAV file of silence of any size without using the disk for it: the
header, then a hole up to the end (16-bit PCM, stereo, 44100 Hz).

    sparse_wav.py FILE DATA_BYTES [riff|rf64 [NOISE_BYTES]]

riff writes the data size, or 0xFFFFFFFF (read to the end) when it does not
fit in 32 bits; rf64 keeps the 64-bit sizes in a ds64 chunk. NOISE_BYTES of
the same pseudo-random noise every time end the data instead of silence, so
that a reader that skips data shows it."""
import random
import struct
import sys


def main(path, data_bytes, form, noise_bytes):
    rate, channels = 44100, 2
    frame = 2 * channels
    data_bytes -= data_bytes % frame
    fmt = struct.pack("<HHIIHH", 1, channels, rate, rate * frame, frame, 16)
    if form == "rf64":
        riff_size = 4 + (8 + 28) + (8 + len(fmt)) + 8 + data_bytes
        ds64 = struct.pack("<QQQI", riff_size, data_bytes, data_bytes // frame, 0)
        header = (b"RF64" + struct.pack("<I", 0xFFFFFFFF) + b"WAVE" + b"ds64" + struct.pack("<I", len(ds64)) + ds64 +
                  b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", 0xFFFFFFFF))
    else:
        size = data_bytes if data_bytes <= 0xFFFFFFFF - 36 else 0xFFFFFFFF
        riff = min(36 + data_bytes, 0xFFFFFFFF)
        header = (b"RIFF" + struct.pack("<I", riff) + b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt +
                  b"data" + struct.pack("<I", size))
    with open(path, "wb") as out:
        out.write(header)
        out.truncate(len(header) + data_bytes)
        noise_bytes = min(noise_bytes - noise_bytes % frame, data_bytes)
        if noise_bytes:
            out.seek(len(header) + data_bytes - noise_bytes)
            out.write(random.Random(1).randbytes(noise_bytes))
    print(data_bytes // frame // rate)  # whole seconds


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]), sys.argv[3] if len(sys.argv) > 3 else "riff",
         int(sys.argv[4]) if len(sys.argv) > 4 else 0)
