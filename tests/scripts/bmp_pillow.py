"""Pillow's side of the BMP interoperability tests.

make FOLDER          writes MODE_WxH.bmp for the modes 1, L, P, P16 (a 16-entry palette),
                     RGB and RGBA at the sizes 1x2, 3x3, 9x2 and 10x3, and lists the names
describe FILE...     prints one line per file: WIDTH HEIGHT RAWMODE RGB-HEX, where RAWMODE
                     is how Pillow unpacks the rows (it shows the bit count) and RGB-HEX
                     holds each pixel's red, green and blue, rows from the top
"""
import os
import sys

from PIL import Image

MODES = ["1", "L", "P", "P16", "RGB", "RGBA"]
SIZES = [(1, 2), (3, 3), (9, 2), (10, 3)]


def sample(mode, width, height):
    entries = 16 if mode == "P16" else 256
    image = Image.new("P" if mode == "P16" else mode, (width, height))
    if mode in ("P", "P16"):
        palette = []
        for i in range(entries):
            palette += [(i * 37 + 5) % 256, (i * 91 + 17) % 256, (i * 53 + 101) % 256]
        image.putpalette(palette)
    data = []
    for y in range(height):
        for x in range(width):
            v = x * 29 + y * 71 + x * y * 3 + 11
            if mode == "1":
                data.append(255 if v % 3 == 0 else 0)
            elif mode == "L":
                data.append(v % 256)
            elif mode in ("P", "P16"):
                data.append(v % entries)
            elif mode == "RGB":
                data.append((v % 256, v * 7 % 256, v * 13 % 256))
            else:
                data.append((v % 256, v * 7 % 256, v * 13 % 256, v * 5 % 256))
    image.putdata(data)
    return image


def make(folder):
    for mode in MODES:
        for width, height in SIZES:
            name = "%s_%dx%d.bmp" % (mode, width, height)
            sample(mode, width, height).save(os.path.join(folder, name))
            print(name)


def describe(paths):
    for path in paths:
        with Image.open(path) as image:
            rawmode = image.tile[0][3][0] if image.tile else "-"
            rgb = image.convert("RGB").tobytes().hex()
            print(image.size[0], image.size[1], rawmode, rgb or "-")


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "make":
        make(sys.argv[2])
    elif len(sys.argv) >= 3 and sys.argv[1] == "describe":
        describe(sys.argv[2:])
    else:
        sys.exit(__doc__)
