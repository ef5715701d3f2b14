#!/usr/bin/env python3
"""Draws enlarged PNG previews of the artwork for the README, and a mock-up of one show frame
built from the pictures the way the intro layers them.

    tools/artwork_previews.py RESOURCES_FOLDER OUTPUT_FOLDER

Needs ImageMagick's `convert` for the PNG files."""
import math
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


def blit(frame, picture, left, top, source=None, keyed=True):
    x0, y0, x1, y1 = source or (0, 0, len(picture[0]), len(picture))
    for y in range(y0, y1):
        for x in range(x0, x1):
            pixel = picture[y][x]
            if keyed and pixel == GREEN:
                continue
            frame[top + y - y0][left + x - x0] = pixel


def wave_entry(k):
    amplitude = (50, 40, 30, 40)[k // 256]
    return int(math.floor(50 + amplitude * math.sin(2 * math.pi * (k % 256) / 256) + 0.5))


def scroll_space(strip, text, offset):
    """The 320 visible columns of a scroll space holding `text`, shifted left by `offset`."""
    space = [[GREEN] * 320 for _ in range(17)]
    for i, char in enumerate(text):
        code = ord(char) if 32 <= ord(char) <= 90 else 32
        for y in range(17):
            for x in range(12):
                column = i * 12 + x - offset
                if 0 <= column < 320:
                    space[y][column] = strip[y][(code - 32) * 12 + x]
    return space


def show_frame(folder):
    load = lambda name: read_bmp(os.path.join(folder, name))
    background = load("background.bmp")
    frame = [[background[y // 2][x // 2] for x in range(320)] for y in range(240)]
    blit(frame, load("logo.bmp"), 0, 2)
    blit(frame, load("name.bmp"), 30, 96)
    for strip_file, text, phase, offset in (
            ("f12x17_02.bmp", "  GREETINGS TO ALL $ 1997 ", 384, 0),
            ("f12x17_01.bmp", "WELCOME TO BREVANTIC INTRO % ", 40, 6)):
        space = scroll_space(load(strip_file), text, offset)
        for b in range(320):
            top = 120 + wave_entry((phase + b) & 1023)
            for y in range(17):
                if space[y][b] != GREEN:
                    frame[top + y][b] = space[y][b]
    fps = load("fps.bmp")
    for cell, digit in zip((40, 50, 60), (0, 6, 0)):
        for y in range(8):
            fps[y][cell:cell + 10] = fps[y][70 + 10 * digit:80 + 10 * digit]
    blit(frame, fps, 1, 231, (0, 0, 70, 8))
    blit(frame, load("label_24.bmp"), 179, 231)
    return frame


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
    write_png(show_frame(resources), os.path.join(output, "show_frame.png"), 300)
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
