"""Pillow's side of the tests that render with PNG pictures as tile sheets.

A sheet uses the picture's rows down to the last whole tenth of its height (a 32 x 32
picture is a 16 x 10 grid of 2 x 3 tiles over its top 30 rows). Pixels are hashed as
red, green, blue bytes, rows from the top; a mask as white (see-through) and black.

expect FILE...   one line per file, for the part a sheet uses: the SHA-256 of its colours;
                 of its mask by alpha (white where alpha is below 128), or "-" when the file
                 has neither an alpha channel nor a tRNS chunk; and of its mask by nearest
                 colour (white where white is nearer than black, black on a tie).
                 "refuses" when Pillow cannot decode the file
grid FILE OUT... writes the part a sheet uses as a PNG of the same mode and transparency,
                 for each pair of names
edit MODE SHAPES MASKS OUT
                 saves the BMP shape sheet as a PNG of Pillow's mode P (as read), RGB, or
                 RGBA with the BMP mask sheet as alpha (white see-through)
sheet FILE...    one line per picture (BMP sheets): the SHA-256 of its colours
"""
import hashlib
import struct
import sys

from PIL import Image

from png_pillow import decoded_rgba

WHITE = b"\xff\xff\xff"
BLACK = b"\x00\x00\x00"


def has_transparency(path):
    """An alpha channel in the colour type, or a tRNS chunk before the pixel data."""
    with open(path, "rb") as f:
        data = f.read()
    if data[25] & 4:
        return True
    at = 8
    while at + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        if kind in (b"tRNS", b"IDAT"):
            return kind == b"tRNS"
        at += 12 + length
    return False


def sha(data):
    return hashlib.sha256(data).hexdigest()


def expect(paths):
    for path in paths:
        try:
            rgba, width = decoded_rgba(path)
        except Exception:  # any refusal, whatever Pillow calls it
            print("refuses")
            continue
        rows = len(rgba) // 4 // width // 10 * 10
        pixels = [rgba[i:i + 4] for i in range(0, width * rows * 4, 4)]
        colours = b"".join(p[:3] for p in pixels)
        by_alpha = b"".join(WHITE if p[3] < 128 else BLACK for p in pixels)
        by_colour = b"".join(
            WHITE if sum((255 - c) ** 2 for c in p[:3]) < sum(c * c for c in p[:3]) else BLACK
            for p in pixels)
        print(sha(colours), sha(by_alpha) if has_transparency(path) else "-", sha(by_colour))


def grid(path, out):
    with open(path, "rb") as f:
        bit_depth = f.read(26)[24]
    with Image.open(path) as image:
        image.load()
        part = image.crop((0, 0, image.size[0], image.size[1] // 10 * 10))
        options = {}
        if "transparency" in image.info:
            options["transparency"] = image.info["transparency"]
            # Pillow widens the levels of 2- and 4-bit grey to 8 bits but keeps the tRNS level
            # as the file has it; the 8-bit picture it saves needs the level widened too.
            if image.mode == "L" and bit_depth < 8:
                options["transparency"] = options["transparency"] * 255 // ((1 << bit_depth) - 1)
        part.save(out, "PNG", **options)


def edit(mode, shapes, masks, out):
    with Image.open(shapes) as image:
        if mode == "P":
            image.save(out)
            return
        picture = image.convert("RGB")
    if mode == "RGBA":
        with Image.open(masks) as mask:
            picture.putalpha(mask.convert("L").point(lambda level: 0 if level >= 128 else 255))
    picture.save(out)


def sheet(paths):
    for path in paths:
        with Image.open(path) as image:
            print(sha(image.convert("RGB").tobytes()))


if __name__ == "__main__":
    if len(sys.argv) >= 3 and sys.argv[1] == "expect":
        expect(sys.argv[2:])
    elif len(sys.argv) >= 4 and len(sys.argv) % 2 == 0 and sys.argv[1] == "grid":
        for at in range(2, len(sys.argv), 2):
            grid(sys.argv[at], sys.argv[at + 1])
    elif len(sys.argv) == 6 and sys.argv[1] == "edit" and sys.argv[2] in ("P", "RGB", "RGBA"):
        edit(*sys.argv[2:])
    elif len(sys.argv) >= 3 and sys.argv[1] == "sheet":
        sheet(sys.argv[2:])
    else:
        sys.exit(__doc__)
