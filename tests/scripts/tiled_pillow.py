"""Pillow's side of the Tiled rendering test.

make FOLDER W H KIND  writes tiles.png, an indexed picture of 16 x 10 tiles of W x H pixels, and
                      overlays.png, the same tiles with about a third of their pixels
                      transparent: RGBA with alpha 0 or 255 (KIND rgba), or indexed with a
                      tRNS chunk that makes one palette entry transparent (KIND indexed)
rgba FILE...          writes each picture's pixels to FILE.rgba as red, green, blue and alpha
                      bytes, rows from the top, and prints one line per file: WIDTH HEIGHT
"""
import sys

from PIL import Image

COLUMNS, ROWS = 16, 10
TRANSPARENT = 255  # the palette entry that the indexed overlays make transparent


def palette():
    entries = []
    for i in range(256):
        entries += [(i * 37 + 5) % 256, (i * 91 + 17) % 256, (i * 53 + 101) % 256]
    return entries


def pixel(tile, x, y):
    """The palette index of pixel (x, y) of a tile, and whether the overlay hides it."""
    return (tile * 5 + x * 3 + y * 7) % TRANSPARENT, (x + 2 * y + tile) % 3 == 0


def make(folder, width, height, kind):
    size = (COLUMNS * width, ROWS * height)
    indices, hidden = [], []
    for y in range(size[1]):
        for x in range(size[0]):
            tile = (y // height) * COLUMNS + x // width
            index, hide = pixel(tile, x % width, y % height)
            indices.append(index)
            hidden.append(hide)
    tiles = Image.new("P", size)
    tiles.putpalette(palette())
    tiles.putdata(indices)
    tiles.save(folder + "/tiles.png")
    if kind == "rgba":
        overlays = tiles.convert("RGBA")
        overlays.putdata([(r, g, b, 0 if hide else 255)
                          for (r, g, b, _), hide in zip(overlays.getdata(), hidden)])
        overlays.save(folder + "/overlays.png")
    else:
        overlays = Image.new("P", size)
        overlays.putpalette(palette())
        overlays.putdata([TRANSPARENT if hide else index for index, hide in zip(indices, hidden)])
        overlays.save(folder + "/overlays.png", transparency=TRANSPARENT)


def rgba(paths):
    for path in paths:
        with Image.open(path) as image:
            with open(path + ".rgba", "wb") as raw:
                raw.write(image.convert("RGBA").tobytes())
            print(image.size[0], image.size[1])


if __name__ == "__main__":
    if len(sys.argv) == 6 and sys.argv[1] == "make" and sys.argv[5] in ("rgba", "indexed"):
        make(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5])
    elif len(sys.argv) >= 3 and sys.argv[1] == "rgba":
        rgba(sys.argv[2:])
    else:
        sys.exit(__doc__)
