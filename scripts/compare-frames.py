#!/usr/bin/python3
"""Compares a frame of the Windows test host (binary PPM) with the frame `kelmira render`
wrote for the same scene and events (PNG): every pixel must be equal. On a difference it
writes DIFF.png, the Linux frame dimmed with each differing pixel in red, and fails.

    compare-frames.py LINUX.png WINDOWS.ppm DIFF.png
"""
import sys

import png  # Debian's python3-png


def read_png(path):
    width, height, rows, info = png.Reader(filename=path).asRGB8()
    return width, height, b"".join(bytes(row) for row in rows)


def read_ppm(path):
    data = open(path, "rb").read()
    magic, size, depth, pixels = data.split(b"\n", 3)
    width, height = map(int, size.split())
    if magic != b"P6" or depth != b"255" or len(pixels) != width * height * 3:
        raise ValueError("%s is not an 8-bit binary PPM" % path)
    return width, height, pixels


def main(linux_path, windows_path, diff_path):
    linux, windows = read_png(linux_path), read_ppm(windows_path)
    if linux[:2] != windows[:2]:
        print("%s is %dx%d, %s is %dx%d" % ((linux_path,) + linux[:2] + (windows_path,) + windows[:2]))
        return 1
    width, height = linux[:2]
    a, b = linux[2], windows[2]
    differing = [i for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3]]
    if not differing:
        return 0
    diff = bytearray(v // 3 for v in a)
    for i in differing:
        diff[i:i + 3] = b"\xff\x00\x00"
    rows = [diff[y * width * 3:(y + 1) * width * 3] for y in range(height)]
    with open(diff_path, "wb") as out:
        png.Writer(width, height, greyscale=False).write(out, rows)
    first = differing[0] // 3
    print("%s differs from %s in %d of %d pixels, the first at (%d, %d); see %s" %
          (windows_path, linux_path, len(differing), width * height, first % width, first // width, diff_path))
    return 1


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
