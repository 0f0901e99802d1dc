#!/usr/bin/env python3
"""What the sound device was given, against the beeper's own samples.

SDL's disk sound driver writes every buffer the device's thread renders
(SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=RAW: 48,000 Hz, mono, 16-bit); the
same run's --wav file has the beeper's samples over machine time. From the
first buffer that sounds on, each buffer of RAW is put in one of:

  full      the next samples of the --wav file, all of them
  silence   nothing, and the --wav file has sound there: the samples wait
  late      the next samples after silence at its start (the device asked
            that much before its time)
  cut       the next samples, then silence: the host had not got that far
  skipped   found further on in the --wav file than the buffer before ended
            (samples left out), or not found at all

The driver opens its file afresh each time the device opens, and the device
rests in a long silence: give it a run whose sound goes on (the long flight).

    tools/sound-device-check.py WAV RAW
"""
import struct
import sys

BUFFER = 1024 * 2  # bytes: SdlBeeper::kBufferSamples samples of 16 bits


def wav_data(path):
    data = open(path, 'rb').read()
    at = 12
    while at + 8 <= len(data):
        chunk, size = data[at:at + 4], struct.unpack('<I', data[at + 4:at + 8])[0]
        if chunk == b'data':
            return data[at + 8:at + 8 + size]
        at += 8 + size + (size & 1)
    sys.exit(f'{path}: no data chunk')


def find_sample(wav, needle, start):
    at = wav.find(needle, max(0, start))
    while at >= 0 and at % 2:
        at = wav.find(needle, at + 1)
    return at


def first_sound(buffer):
    return next(i for i in range(0, len(buffer), 2) if buffer[i:i + 2] != b'\0\0')


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip().splitlines()[-1].strip())
    wav = wav_data(sys.argv[1])
    raw = open(sys.argv[2], 'rb').read()
    silent = bytes(BUFFER)
    counts = dict.fromkeys(['full', 'silence', 'late', 'cut', 'skipped'], 0)
    waited = cut_short = 0
    at = None  # where in the --wav file the next buffer should go on
    for offset in range(0, len(raw) - BUFFER + 1, BUFFER):
        buffer = raw[offset:offset + BUFFER]
        if at is None:
            if buffer == silent:
                continue
            i = first_sound(buffer)
            at = find_sample(wav, buffer[i:i + 512], 0) - i
        want = wav[at:at + BUFFER]
        if buffer == want:
            counts['full'] += 1
            at += BUFFER
            continue
        if buffer == silent:
            counts['silence'] += 1
            continue
        i = first_sound(buffer)
        if buffer[i:] == wav[at:at + BUFFER - i]:
            counts['late'] += 1
            waited += i // 2
            at += BUFFER - i
            continue
        same = 0
        while same < BUFFER and buffer[same:same + 2] == want[same:same + 2]:
            same += 2
        if same > 0 and buffer[same:] == bytes(BUFFER - same):
            counts['cut'] += 1
            cut_short += (BUFFER - same) // 2
            at += same
            continue
        counts['skipped'] += 1
        found = find_sample(wav, buffer[i:i + 512], at)
        if found >= 0:
            at = found - i + BUFFER
    print(f"{len(raw) // BUFFER} buffers: " +
          ", ".join(f"{name} {n}" for name, n in counts.items()) +
          f"; {waited} samples of silence before samples, {cut_short} after")
    return 1 if counts['skipped'] else 0


if __name__ == '__main__':
    sys.exit(main())
