"""Pillow's side of the Tiled export tests.

compare RENDERED PICTURE RRGGBB [RENDERED PICTURE RRGGBB ...]
    For each pair: RENDERED is tmxrasterizer's RGBA picture of a map, PICTURE the map as the
    program wrote it. RENDERED is laid over the colour RRGGBB (hex; the map's background
    colour, which tmxrasterizer does not draw) and compared with PICTURE as red, green, blue.
    Prints one line per pair: WIDTH HEIGHT CLEAR PARTIAL DIFFERENT BOX, where CLEAR counts
    RENDERED's pixels of alpha 0, PARTIAL those whose alpha is neither 0 nor 255, DIFFERENT
    the pixels that differ and BOX the box around them ("-" when none). Pictures of
    different sizes print "size W H W H".
overlay OVERLAYS SHAPES MASKS
    OVERLAYS is an RGBA tileset picture made from the sheets SHAPES and MASKS. Prints
    WIDTH HEIGHT PARTIAL WRONG-ALPHA DIFFERENT: the pixels whose alpha is neither 0 nor 255,
    those whose alpha is not 0 where MASKS is white and 255 where it is black, and those of
    alpha 255 whose colour is not SHAPES' colour.
sheet24 SHAPES OUT
    Writes the sheet SHAPES again as a 24-bit BMP.
sheet8 SHAPES OUT RRGGBB
    Writes the sheet SHAPES again as an 8-bit BMP whose palette entry 0 is RRGGBB.
"""
import sys

from PIL import Image, ImageChops


def colour(text):
    value = int(text, 16)
    return (value >> 16 & 255, value >> 8 & 255, value & 255)


def compare(rendered_path, picture_path, background):
    with Image.open(rendered_path) as rendered, Image.open(picture_path) as picture:
        rendered = rendered.convert("RGBA")
        picture = picture.convert("RGB")
        if rendered.size != picture.size:
            print("size", *rendered.size, *picture.size)
            return
        alpha = rendered.getchannel("A")
        clear = alpha.histogram()[0]
        partial = sum(alpha.histogram()[1:255])
        shown = Image.new("RGB", rendered.size, colour(background))
        shown.paste(rendered.convert("RGB"), mask=alpha)
        marked = differences(shown, picture)
        box = marked.getbbox()
        print(*rendered.size, clear, partial, marked.histogram()[255],
              ",".join(map(str, box)) if box else "-")


def differences(a, b):
    """A picture that is 255 where the RGB pictures a and b differ in any channel, else 0."""
    bands = ImageChops.difference(a, b).point(lambda v: 255 if v else 0).split()
    return ImageChops.lighter(ImageChops.lighter(bands[0], bands[1]), bands[2])


def overlay(overlays_path, shapes_path, masks_path):
    with Image.open(overlays_path) as overlays, Image.open(shapes_path) as shapes, \
            Image.open(masks_path) as masks:
        overlays = overlays.convert("RGBA")
        alpha = overlays.getchannel("A")
        partial = sum(alpha.histogram()[1:255])
        clear = masks.convert("L").point(lambda v: 255 if v >= 128 else 0)
        # Alpha 0 where the mask is white, 255 where black: alpha and mask are opposites.
        wrong_alpha = ImageChops.difference(alpha, ImageChops.invert(clear)).histogram()
        wrong_alpha = sum(wrong_alpha[1:])
        marked = differences(overlays.convert("RGB"), shapes.convert("RGB"))
        different = ImageChops.multiply(marked, alpha).histogram()[255]
        print(*overlays.size, partial, wrong_alpha, different)


def sheet8(source, target, entry0):
    with Image.open(source) as image:
        image = image.convert("P") if image.mode != "P" else image.copy()
        palette = image.getpalette()[:768]
        palette += [0] * (768 - len(palette))
        palette[0:3] = colour(entry0)
        image.putpalette(palette)
        image.save(target)


if __name__ == "__main__":
    args = sys.argv[1:]
    if len(args) >= 4 and args[0] == "compare" and (len(args) - 1) % 3 == 0:
        for i in range(1, len(args), 3):
            compare(args[i], args[i + 1], args[i + 2])
    elif len(args) == 4 and args[0] == "overlay":
        overlay(args[1], args[2], args[3])
    elif len(args) == 3 and args[0] == "sheet24":
        with Image.open(args[1]) as image:
            image.convert("RGB").save(args[2])
    elif len(args) == 4 and args[0] == "sheet8":
        sheet8(args[1], args[2], args[3])
    else:
        sys.exit(__doc__)
