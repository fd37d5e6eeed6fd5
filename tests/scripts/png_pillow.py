"""Pillow's side of the PNG tests.

describe FILE...   one line per file: MODE WIDTH HEIGHT PALETTE-HEX DATA-HEX, where for a
                   palette picture (mode P) PALETTE-HEX holds the palette's red, green and
                   blue bytes and DATA-HEX the indices, and otherwise PALETTE-HEX is "-" and
                   DATA-HEX holds each pixel's red, green and blue; rows from the top
rgba FILE...       one line per file: the SHA-256 of its pixels as red, green, blue, alpha
                   (rows from the top), or "refuses" when Pillow cannot decode it
pngsize FILE...    one line per file: the bytes of the PNG that Pillow's default encoder
                   makes of the picture

"rgba" follows the reader's rules where Pillow's own conversion differs from them:
16-bit grey keeps the high byte of each sample (Pillow's "I" to "RGBA" clips at 255), and
the tRNS grey level of 1-, 2- and 4-bit grey is compared with the file's sample (Pillow
compares it with the sample already widened to 8 bits).
"""
import hashlib
import io
import sys

from PIL import Image

GREY = 0


def describe(paths):
    for path in paths:
        with Image.open(path) as image:
            image.load()
            if image.mode == "P":
                palette = bytes(image.getpalette()).hex()
                data = image.tobytes().hex()
            else:
                palette = "-"
                data = image.convert("RGB").tobytes().hex()
            print(image.mode, image.size[0], image.size[1], palette, data or "-")


def grey_rgba(image, bit_depth):
    """Grey pictures under the reader's rules: 16-bit samples keep their high byte, and
    the tRNS level is compared with the sample at the file's own depth."""
    samples = list(image.getdata())
    transparent = image.info.get("transparency")
    if bit_depth == 16:
        levels = [s >> 8 for s in samples]
        raw = samples
    else:
        levels = samples
        raw = [s * ((1 << bit_depth) - 1) // 255 for s in samples]
    out = bytearray()
    for level, sample in zip(levels, raw):
        out += bytes([level, level, level, 0 if sample == transparent else 255])
    return bytes(out)


def decoded_rgba(path):
    """The file's pixels as red, green, blue, alpha bytes under the reader's rules, rows from
    the top, and its width; raises whatever Pillow raises for a file it refuses."""
    with open(path, "rb") as f:
        head = f.read(26)
    with Image.open(path) as image:
        image.load()
        bit_depth, colour_type = head[24], head[25]
        if colour_type == GREY and image.mode in ("1", "L", "I"):
            return grey_rgba(image, bit_depth), image.size[0]
        return image.convert("RGBA").tobytes(), image.size[0]


def rgba(paths):
    for path in paths:
        try:
            pixels, _ = decoded_rgba(path)
            print(hashlib.sha256(pixels).hexdigest())
        except Exception:  # any refusal, whatever Pillow calls it
            print("refuses")


def pngsize(paths):
    for path in paths:
        with Image.open(path) as image:
            out = io.BytesIO()
            image.save(out, "PNG")
            print(len(out.getvalue()))


if __name__ == "__main__":
    commands = {"describe": describe, "rgba": rgba, "pngsize": pngsize}
    if len(sys.argv) >= 3 and sys.argv[1] in commands:
        commands[sys.argv[1]](sys.argv[2:])
    else:
        sys.exit(__doc__)
