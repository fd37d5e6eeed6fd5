#!/usr/bin/python3
"""Runs the README's shell examples as printed, one after the other, in a scratch folder.

Every ```sh block runs with bash (-e, -o pipefail) in the same scratch folder, which holds
the demo disk image U2_Razodu.fdi (made by make_demo_disk), a link `build` to the build
folder and links to the source tree's tracked top-level files and folders (so that
`doc/vornakest.1` or `build/vornakest` work as in a checkout). The build folder is first on
PATH, HOME is a fresh folder in the scratch folder and ~/.local/bin is on PATH after it. Any
non-zero status fails the run; the end says how many blocks ran and how many were skipped.

A block is steered by HTML comments (invisible on the rendered page) on the lines right
before its opening fence, one directive each:

  <!-- readme-runner: skip (REASON) -->  not run; REASON is one of SKIP_REASONS
  <!-- readme-runner: needs PROGRAM... -->  run only when every PROGRAM is on PATH
  <!-- readme-runner: edit NAME -->  the block's one comment line, which asks the reader to
                                       edit a picture, is replaced by the edit NAME of EDITS
  <!-- readme-runner: twice -->  run two times in a row (the block must allow it)

Exit status: 0 when every block that ran succeeded, 1 on a failure or a malformed README,
77 (a skip for CTest) when Pillow, needed by the edits, is missing.
"""

import argparse
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

SKIP_REASONS = (
    "installs packages",
    "needs root",
    "opens a window",
    "needs the game's disk",
    "changes the source tree",
)

MARKER = re.compile(r"^<!--\s*readme-runner:\s*(.*?)\s*-->\s*$")
FENCE = re.compile(r"^(```+|~~~+)\s*([^`\s]*)")
BLOCK_TIMEOUT = 600  # seconds


def fail(message):
    print(f"error: {message}", flush=True)
    sys.exit(1)


# --- The picture edits the README asks the reader to make, scripted ------------------------


def sheet_tile_box(picture, tile):
    """The box of tile number `tile` in a sheet of 16 x 10 tiles."""
    width, height = picture.size[0] // 16, picture.size[1] // 10
    column, row = tile % 16, tile // 16
    return (column * width, row * height, (column + 1) * width, (row + 1) * height)


def edit_paint_tile():
    """Paints tile 1 (top row, second from the left) of art/u2.shapes.bmp red and saves the
    sheet as art/shapes.png."""
    from PIL import Image

    sheet = Image.open("art/u2.shapes.bmp").convert("RGB")
    sheet.paste((255, 0, 0), sheet_tile_box(sheet, 1))
    sheet.save("art/shapes.png")


def edit_figures():
    """Makes art/figures.png: the shape sheet on a transparent background, transparent
    where the mask sheet art/u2.masks.bmp is white."""
    from PIL import Image

    sheet = Image.open("art/u2.shapes.bmp").convert("RGBA")
    mask = Image.open("art/u2.masks.bmp").convert("L")
    sheet.putalpha(mask.point(lambda value: 0 if value >= 128 else 255))
    sheet.save("art/figures.png")


EDITS = {
    "paint-tile": edit_paint_tile,
    "figures": edit_figures,
}


# --- Reading the README ---------------------------------------------------------------------


class Block:
    def __init__(self, line, text, directives):
        self.line = line  # of the opening fence, counted from 1
        self.text = text
        self.skip = None
        self.needs = []
        self.edit = None
        self.runs = 1
        for directive in directives:
            self.take(directive)

    def take(self, directive):
        word, _, rest = directive.partition(" ")
        rest = rest.strip()
        if word == "skip":
            reason = rest[1:-1] if rest.startswith("(") and rest.endswith(")") else rest
            if reason not in SKIP_REASONS:
                fail(f"README line {self.line}: skip reason '{reason}' is none of: "
                     + "; ".join(SKIP_REASONS))
            self.skip = reason
        elif word == "needs" and rest:
            self.needs += rest.split()
        elif word == "edit" and rest in EDITS:
            comments = [l for l in self.text.splitlines() if l.lstrip().startswith("#")]
            if len(comments) != 1:
                fail(f"README line {self.line}: an edit block needs exactly one comment line")
            self.edit = rest
        elif word == "twice" and not rest:
            self.runs = 2
        else:
            fail(f"README line {self.line}: unknown readme-runner directive '{directive}'")

    def script(self):
        lines = self.text.splitlines()
        if self.edit is not None:
            command = f"{sys.executable} {os.path.abspath(__file__)} --edit {self.edit}"
            lines = [command if line.lstrip().startswith("#") else line for line in lines]
        return with_status_checks(lines)


# A line after which the command goes on, and one that opens a compound command.
CONTINUED = re.compile(r"(\\|\||&&)\s*$")
OPENING = re.compile(r"^(if|elif|else|then|for|while|until|case|do)\b|(\{|\(|\bdo|\bthen|\belse|\bin)\s*$")


def with_status_checks(lines):
    """The script with a check of the status after each whole command that starts a line:
    bash -e does not stop after a failure in the first part of `a && b`, a reader does."""
    check = 'status=$?; [ "$status" = 0 ] || exit "$status"'
    script = []
    heredoc_end = None
    top_level = False  # the command that the line is part of starts a line, unindented
    continued = False  # the line before went on into this one
    for line in lines:
        script.append(line)
        if heredoc_end is not None:
            if line.strip() == heredoc_end:
                heredoc_end = None
                script.append(check)
            continue
        command = line.split(" #")[0].rstrip()
        if not continued:
            top_level = bool(command) and not line[0].isspace() and not command.startswith("#")
        heredoc = re.search(r"<<-?\s*['\"]?(\w+)", command)
        continued = bool(CONTINUED.search(command))
        if heredoc and top_level:
            heredoc_end = heredoc.group(1)
        elif top_level and not continued and not OPENING.search(command):
            script.append(check)
    return "\n".join(script) + "\n"


def read_blocks(readme):
    blocks = []
    directives = []  # of the marker lines right before the current line
    fence = None  # the open fence, its info word, first line and text
    for number, line in enumerate(readme.read_text(encoding="utf-8").splitlines(), 1):
        if fence is not None:
            if line.strip() == fence[0]:
                if fence[1] == "sh":
                    blocks.append(Block(fence[2], fence[3], fence[4]))
                elif fence[4]:
                    fail(f"README line {fence[2]}: readme-runner directives on a block that is not sh")
                fence = None
            else:
                fence[3] += line + "\n"
            continue
        marker = MARKER.match(line)
        if marker:
            directives.append(marker.group(1))
            continue
        opening = FENCE.match(line)
        if opening:
            fence = [opening.group(1), opening.group(2), number, "", directives]
        elif directives:
            fail(f"README line {number}: readme-runner directives not right before a block")
        directives = []
    if fence is not None:
        fail(f"README line {fence[2]}: block never closed")
    if directives:
        fail("README: readme-runner directives at the end, before no block")
    return blocks


# --- Running ----------------------------------------------------------------------------------


def tracked_top_level(source):
    """The source tree's tracked top-level files and folders (none without git)."""
    try:
        names = subprocess.run(["git", "-C", str(source), "ls-files"], capture_output=True,
                               text=True, check=True).stdout.split("\n")
    except (OSError, subprocess.CalledProcessError):
        return []
    return sorted({name.split("/")[0] for name in names if name})


def prepare_scratch(scratch, source, build, env):
    os.makedirs(env["HOME"])
    os.symlink(build, os.path.join(scratch, "build"))
    for name in tracked_top_level(source):
        if name != "build":
            os.symlink(os.path.join(source, name), os.path.join(scratch, name))
    demo = subprocess.run([os.path.join(build, "make_demo_disk"), "U2_Razodu.fdi"], cwd=scratch,
                          env=env, capture_output=True, text=True)
    if demo.returncode != 0:
        fail("make_demo_disk failed:\n" + demo.stdout + demo.stderr)


def run_block(block, scratch, env):
    """0 when every run of the block ended with status 0; otherwise prints what failed."""
    for run in range(block.runs):
        try:
            result = subprocess.run(["bash", "-e", "-o", "pipefail", "-c", block.script()],
                                    cwd=scratch, env=env, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                    timeout=BLOCK_TIMEOUT)
            status = result.returncode
            output = result.stdout.decode("utf-8", "replace")
        except subprocess.TimeoutExpired as timeout:
            status = f"a timeout after {BLOCK_TIMEOUT} s"
            output = (timeout.stdout or b"").decode("utf-8", "replace")
        if status != 0:
            which = f" (run {run + 1} of {block.runs})" if block.runs > 1 else ""
            print(f"FAILED: the block at README line {block.line}{which} ended with {status}:")
            print(block.text.rstrip())
            print("--- its output:")
            print(output.rstrip())
            return 1
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--readme", help="the README to run (default: the source tree's)")
    parser.add_argument("--build-dir", help="the folder holding vornakest and make_demo_disk")
    parser.add_argument("--keep", action="store_true", help="keep the scratch folder")
    parser.add_argument("--edit", choices=sorted(EDITS), help=argparse.SUPPRESS)
    arguments = parser.parse_args()
    if arguments.edit:
        EDITS[arguments.edit]()
        return 0
    if not arguments.build_dir:
        parser.error("--build-dir is needed")

    source = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
    readme = arguments.readme or os.path.join(source, "README.md")
    blocks = read_blocks(pathlib.Path(readme))
    if any(block.edit and not block.skip for block in blocks):
        try:
            import PIL  # noqa: F401
        except ImportError:
            print("skipped: the picture edits need Pillow (python3-pil)")
            return 77
    build = os.path.abspath(arguments.build_dir)
    for program in ("vornakest", "make_demo_disk"):
        if not os.access(os.path.join(build, program), os.X_OK):
            fail(f"no {program} in '{build}'")

    scratch = tempfile.mkdtemp(prefix="readme-examples.")
    env = dict(os.environ)
    env["HOME"] = os.path.join(scratch, "home")
    env["PATH"] = os.pathsep.join([build, os.path.join(env["HOME"], ".local", "bin"),
                                   os.environ.get("PATH", "")])
    env["MANPAGER"] = env["PAGER"] = "cat"
    prepare_scratch(scratch, source, build, env)

    ran = skipped = 0
    failed = False
    for block in blocks:
        first = block.text.splitlines()[0] if block.text else ""
        missing = [p for p in block.needs if shutil.which(p, path=env["PATH"]) is None]
        if block.skip or missing:
            why = block.skip or "needs " + ", ".join(missing)
            print(f"skip  line {block.line:4}: {first}  ({why})")
            skipped += 1
            continue
        print(f"run   line {block.line:4}: {first}", flush=True)
        ran += 1
        if run_block(block, scratch, env) != 0:
            failed = True
            break
    print(f"ran {ran} blocks, skipped {skipped} of {len(blocks)}")
    if failed or arguments.keep:
        print(f"the scratch folder is kept: {scratch}")
    else:
        shutil.rmtree(scratch)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
