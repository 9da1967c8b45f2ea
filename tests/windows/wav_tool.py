#!/usr/bin/env python3
"""Test signals and comparisons for the Windows checks, with the standard library only.

  wav_tool.py tone OUT.wav HZ SECONDS         a 48 kHz mono 24-bit sine at half scale
  wav_tool.py clicks OUT.wav BPM SECONDS      a 48 kHz mono 24-bit click track
  wav_tool.py compare A.wav B.wav             largest sample difference, the difference's RMS
                                              relative to A's (dB) and the peak of A
  wav_tool.py same-json A B                   exit 0 when two JSON answers agree: the same
                                              keys, texts and flags, numbers within 0.01
"""
import json
import math
import struct
import sys
import wave

RATE = 48000


def write_pcm24(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(3)
        w.setframerate(RATE)
        frames = bytearray()
        for s in samples:
            v = max(-8388608, min(8388607, int(round(s * 8388607))))
            frames += struct.pack("<i", v)[:3]
        w.writeframes(bytes(frames))


def read_float_wav(path):
    """Samples of a 32-bit float WAV (format 3, or 0xFFFE with a float sub-format), interleaved."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise SystemExit(f"{path}: not a WAV file")
    pos, fmt, bits, samples = 12, None, None, None
    while pos + 8 <= len(data):
        cid, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        if cid == b"fmt ":
            fmt, _, _, _, _, bits = struct.unpack("<HHIIHH", body[:16])
            if fmt == 0xFFFE:
                fmt = struct.unpack("<H", body[24:26])[0]
        elif cid == b"data":
            samples = body
        pos += 8 + size + (size & 1)
    if fmt != 3 or bits != 32 or samples is None:
        raise SystemExit(f"{path}: not 32-bit float (format {fmt}, {bits} bits)")
    return struct.unpack(f"<{len(samples) // 4}f", samples)


def same(a, b):
    # Numbers may differ in their last digits between the builds' maths libraries.
    if isinstance(a, bool) or isinstance(b, bool) or a is None or b is None:
        return a == b
    if isinstance(a, (int, float)) and isinstance(b, (int, float)):
        return abs(a - b) <= 0.01
    if isinstance(a, dict) and isinstance(b, dict):
        return a.keys() == b.keys() and all(same(a[k], b[k]) for k in a)
    if isinstance(a, list) and isinstance(b, list):
        return len(a) == len(b) and all(same(x, y) for x, y in zip(a, b))
    return a == b


def main():
    cmd = sys.argv[1]
    if cmd == "tone":
        path, hz, seconds = sys.argv[2], float(sys.argv[3]), float(sys.argv[4])
        n = int(RATE * seconds)
        write_pcm24(path, [0.5 * math.sin(2 * math.pi * hz * i / RATE) for i in range(n)])
    elif cmd == "clicks":
        path, bpm, seconds = sys.argv[2], float(sys.argv[3]), float(sys.argv[4])
        n = int(RATE * seconds)
        out = [0.0] * n
        period = 60.0 / bpm * RATE
        beat = 0
        while int(beat * period) < n:
            start = int(beat * period)
            # A short decaying 1 kHz burst, louder on the first beat of each bar.
            level = 0.8 if beat % 4 == 0 else 0.5
            for i in range(min(960, n - start)):
                out[start + i] = level * math.exp(-i / 150.0) * math.sin(2 * math.pi * 1000.0 * i / RATE)
            beat += 1
        write_pcm24(path, out)
    elif cmd == "compare":
        a, b = read_float_wav(sys.argv[2]), read_float_wav(sys.argv[3])
        if len(a) != len(b):
            raise SystemExit(f"lengths differ: {len(a)} and {len(b)} samples")
        diff = max(abs(x - y) for x, y in zip(a, b))
        peak = max(abs(x) for x in a)
        signal = math.sqrt(sum(x * x for x in a) / len(a))
        error = math.sqrt(sum((x - y) ** 2 for x, y in zip(a, b)) / len(a))
        ratio = 20 * math.log10(error / signal) if error > 0 else -999.0
        print(f"samples={len(a)} peak={peak:.6f} rmsdiffdb={ratio:.1f} maxdiff={diff:.3e}")
    elif cmd == "same-json":
        sys.exit(0 if same(json.loads(sys.argv[2]), json.loads(sys.argv[3])) else 1)
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main()
