"""Pillow's default PNG encoder on the given pictures, for bench/run.

    pillow_png.py FILE...

Opens and decodes each picture, then saves it as PNG into memory with Pillow's defaults;
prints one line: the total bytes of the PNGs and the seconds spent in the save calls alone.
"""
import io
import sys
import time

from PIL import Image

total_bytes = 0
save_seconds = 0.0
for path in sys.argv[1:]:
    with Image.open(path) as image:
        image.load()
        out = io.BytesIO()
        start = time.perf_counter()
        image.save(out, "PNG")
        save_seconds += time.perf_counter() - start
        total_bytes += len(out.getvalue())
print(total_bytes, f"{save_seconds:.6f}")
