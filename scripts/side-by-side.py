#!/usr/bin/python3
"""Puts two frames of `kelmira render` of the same size side by side, a white gap of GAP
pixels (4) between them, into one PNG: how docs/faithful-enhanced.png is made.

    side-by-side.py LEFT.png RIGHT.png OUT.png [GAP]
"""
import sys

import png  # Debian's python3-png


def read_rgb(path):
    width, height, rows, _ = png.Reader(filename=path).asRGB8()
    return width, height, [bytes(row) for row in rows]


def main(left_path, right_path, out_path, gap=4):
    (width, height, left), right = read_rgb(left_path), read_rgb(right_path)
    if right[:2] != (width, height):
        print("%s is %dx%d, %s is %dx%d" % ((left_path, width, height, right_path) + right[:2]))
        return 1
    white = b"\xff\xff\xff" * gap
    rows = [l + white + r for l, r in zip(left, right[2])]
    with open(out_path, "wb") as out:
        png.Writer(2 * width + gap, height, greyscale=False).write(out, rows)
    return 0


if __name__ == "__main__":
    if len(sys.argv) not in (4, 5):
        print(__doc__.strip())
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2], sys.argv[3], *map(int, sys.argv[4:])))
