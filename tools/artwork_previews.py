#!/usr/bin/env python3
"""Draws enlarged PNG previews of the artwork for the README (the pictures of the running intro
come from tools/readme_pictures.sh).

    tools/artwork_previews.py RESOURCES_FOLDER OUTPUT_FOLDER

Needs ImageMagick's `convert` for the PNG files."""
import os
import subprocess
import sys
import tempfile

GREEN = (0, 255, 0)


def read_bmp(path):
    data = open(path, "rb").read()
    offset = int.from_bytes(data[10:14], "little")
    width = int.from_bytes(data[18:22], "little")
    height = int.from_bytes(data[22:26], "little", signed=True)
    row_bytes = (width * 3 + 3) // 4 * 4
    rows = []
    for y in range(abs(height)):
        stored = abs(height) - 1 - y if height > 0 else y
        start = offset + stored * row_bytes
        rows.append([(data[start + 3 * x + 2], data[start + 3 * x + 1], data[start + 3 * x])
                     for x in range(width)])
    return rows


def write_png(rows, path, scale):
    with tempfile.NamedTemporaryFile(suffix=".ppm", delete=False) as ppm:
        ppm.write(b"P6 %d %d 255\n" % (len(rows[0]), len(rows)))
        ppm.write(bytes(channel for row in rows for pixel in row for channel in pixel))
    try:
        subprocess.run(["convert", ppm.name, "-filter", "point", "-resize", "%d%%" % scale,
                        "-strip", path], check=True)
    finally:
        os.unlink(ppm.name)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    resources, output = sys.argv[1:]
    os.makedirs(output, exist_ok=True)
    for name, scale in (("background", 200), ("logo", 300), ("name", 300), ("fps", 400),
                        ("label_24", 400)):
        write_png(read_bmp(os.path.join(resources, name + ".bmp")),
                  os.path.join(output, name + ".png"), scale)
    for strip in ("f12x17_01", "f12x17_02"):
        rows = read_bmp(os.path.join(resources, strip + ".bmp"))
        # Two lines of cells, so the preview stays readable at four times the size.
        write_png([row[:360] for row in rows] + [row[360:] + [GREEN] * 12 for row in rows],
                  os.path.join(output, strip + ".png"), 400)
    subprocess.run(["convert", os.path.join(resources, "main_icon.ico"), "-filter", "point",
                    "-resize", "400%", "-strip", os.path.join(output, "main_icon.png")],
                   check=True)


if __name__ == "__main__":
    main()
