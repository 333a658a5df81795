#!/usr/bin/python3
"""align.py HOST INPUT EXPORT OFFSET SETTING...: the reference host's render of
INPUT (a stereo float WAV that starts OFFSET frames into Ardour's session, which
is silent before it) must equal Ardour's EXPORT of the session, sample for
sample. Ardour runs the plug-in for a while before the export's first frame, and
the detectors decimate on a grid that starts when processing starts: the
reference host is given the same silence first, a few frames more for each try,
and one try must match exactly."""
import struct
import subprocess
import sys

import numpy as np

host, source, export, offset, settings = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5:]


def read(path):
    data = open(path, "rb").read()
    at = 12
    while at < len(data):
        chunk, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        if chunk == b"fmt ":
            tag, channels, rate = struct.unpack("<HHI", data[at + 8:at + 16])
            bits = struct.unpack("<H", data[at + 22:at + 24])[0]
            assert tag in (3, 0xFFFE) and bits == 32 and channels == 2, path
        if chunk == b"data":
            return np.frombuffer(data[at + 8:at + 8 + size], dtype="<f4").reshape(-1, 2), rate
        at += 8 + size + (size & 1)
    raise SystemExit("no audio in " + path)


def write(path, frames, rate):
    data = frames.astype("<f4").tobytes()
    header = (b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt " +
              struct.pack("<IHHIIHH", 16, 3, 2, rate, rate * 8, 8, 32) + b"data" + struct.pack("<I", len(data)))
    open(path, "wb").write(header + data)


signal, rate = read(source)
exported, _ = read(export)
work = export + ".try"
best = None
for extra in range(0, 128):
    silence = np.zeros((offset + extra, 2), dtype=np.float32)
    write(work + ".wav", np.vstack([silence, signal]), rate)
    args = [host, "process", work + ".wav", work + ".out.wav", "--align"]
    for s in settings:
        args += ["--set", s]
    subprocess.run(args, stdout=subprocess.DEVNULL, check=True)
    rendered, _ = read(work + ".out.wav")
    rendered = rendered[extra:]
    n = min(len(rendered), len(exported))
    difference = float(np.abs(rendered[:n] - exported[:n]).max())
    if best is None or difference < best[0]:
        best = (difference, extra)
    if difference == 0.0 and n == len(exported):
        print("Ardour's export equals the reference host's render with %d frames of silence before the session's "
              "first (%d frames compared)" % (extra, n))
        sys.exit(0)
print("no alignment matched: the closest, %d frames more, differs by %g" % (best[1], best[0]))
sys.exit(1)
