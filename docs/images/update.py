#!/usr/bin/env python3
"""Copies the README's pictures from the real-window tests' step pictures.

The real-window and accessibility tests save a picture of the virtual screen
for every step under <build>/screenshots/e2e/real_window/<case>/. This takes
the steps named below, cuts each down to the program's window (everything
that is not the black desktop, the tray corner left out) and writes it into
this folder. Run it after `ctest -R 'real_window|accessibility'` in a build:

    python3 docs/images/update.py build/debug
"""

import pathlib
import struct
import sys
import zlib

# picture in docs/images <- (test case, step picture)
PICTURES = {
    'dashboard-dark.png': ('everyScreenReadsWithNoUnnamedControl', '13-dashboard.png'),
    'profiles-dark.png': ('profilesAddedAndPickedThenAProxyChosenTestedAndListed', '08-profile-card.png'),
    'proxies-dark.png': ('profilesAddedAndPickedThenAProxyChosenTestedAndListed', '13-delays.png'),
    'theme-light.png': ('theThemePageTurnsTheWindowLightAndDocksTheBar', '06-theme-light.png'),
}

# The tray (trayer) in the screen's top right corner is not the window.
TRAY = 48


def read_png(path):
    data = path.read_bytes()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        raise ValueError(f'{path}: not a PNG file')
    pos, idat, header = 8, b'', None
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b'IHDR':
            header = struct.unpack('>IIBBBBB', body)
        elif kind == b'IDAT':
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError(f'{path}: only 8-bit RGB or RGBA pictures without interlacing are read')
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for x in range(stride):
            left = line[x - channels] if x >= channels else 0
            up = previous[x]
            corner = previous[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + left) & 0xFF
            elif kind == 2:
                line[x] = (line[x] + up) & 0xFF
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                near = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[x] = (line[x] + near) & 0xFF
        rows.append(line)
        previous = line
    return width, height, channels, rows


def write_png(path, width, height, channels, rows):
    # Each row filtered with Sub, which suits the flat surfaces of a screen.
    out = bytearray()
    for line in rows:
        out.append(1)
        out += bytes((line[x] - (line[x - channels] if x >= channels else 0)) & 0xFF for x in range(len(line)))

    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))

    colour = 2 if channels == 3 else 6
    path.write_bytes(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, colour, 0, 0, 0))
                     + chunk(b'IDAT', zlib.compress(bytes(out), 9)) + chunk(b'IEND', b''))


def window_box(width, height, channels, rows):
    left, top, right, bottom = width, height, -1, -1
    for y, line in enumerate(rows):
        for x in range(width):
            if x >= width - TRAY and y < TRAY:
                continue
            if any(line[x * channels:x * channels + 3]):
                left, right = min(left, x), max(right, x)
                top, bottom = min(top, y), max(bottom, y)
    if right < 0:
        raise ValueError('the picture shows no window')
    return left, top, right + 1, bottom + 1


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    shots = pathlib.Path(sys.argv[1]) / 'screenshots' / 'e2e' / 'real_window'
    here = pathlib.Path(__file__).resolve().parent
    for name, (case, step) in PICTURES.items():
        width, height, channels, rows = read_png(shots / case / step)
        left, top, right, bottom = window_box(width, height, channels, rows)
        cut = [line[left * channels:right * channels] for line in rows[top:bottom]]
        write_png(here / name, right - left, bottom - top, channels, cut)
        print(f'{name}: {case}/{step}, {right - left} x {bottom - top}')


if __name__ == '__main__':
    main()
