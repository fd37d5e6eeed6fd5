"""Pillow's side of the tests of the run's PNG output.

describe FILE...   one line per file: WIDTH HEIGHT PALETTE INDICES RGB, rows from the top:
                   PALETTE is the palette's red, green and blue bytes in hex, INDICES the
                   SHA-256 of the colour indices (both "-" for a picture without a palette),
                   RGB the SHA-256 of every pixel as red, green and blue. Pillow opens a
                   1-bit picture whose palette is black then white as mode "1": it counts
                   as indices 0 and 1 into that palette.
scaled N FILE...   as describe, for each picture first made N times larger by Pillow's
                   nearest-neighbour resize (each pixel an N x N square)
"""
import hashlib
import sys

from PIL import Image


def sha(data):
    return hashlib.sha256(data).hexdigest()


def describe(paths, factor=1):
    for path in paths:
        with Image.open(path) as image:
            image.load()
            if factor != 1:
                size = (image.size[0] * factor, image.size[1] * factor)
                image = image.resize(size, Image.NEAREST)
            if image.mode == "P":
                palette = bytes(image.getpalette()).hex()
                indices = sha(image.tobytes())
            elif image.mode == "1":
                palette = "000000ffffff"
                indices = sha(bytes(1 if v else 0 for v in image.convert("L").tobytes()))
            else:
                palette = indices = "-"
            rgb = sha(image.convert("RGB").tobytes())
            print(image.size[0], image.size[1], palette, indices, rgb)


if __name__ == "__main__":
    commands = {"describe": describe}
    if len(sys.argv) >= 4 and sys.argv[1] == "scaled" and sys.argv[2].isdigit():
        describe(sys.argv[3:], int(sys.argv[2]))
    elif len(sys.argv) >= 3 and sys.argv[1] in commands:
        commands[sys.argv[1]](sys.argv[2:])
    else:
        sys.exit(__doc__)
