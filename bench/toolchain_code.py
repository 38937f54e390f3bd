#!/usr/bin/env python3
"""Writes as much real ARM code and data as a large kernel has, from the toolchain's libraries."""

import subprocess
import sys
import tempfile
from pathlib import Path

SIZE = 15_000_000
LIBRARY_SETS = [["-lc", "-lm", "-lgcc"], ["-lc_nano"]]


def variants():
    """The compiler options that select each build of the libraries."""
    listing = subprocess.check_output(["arm-none-eabi-gcc", "-print-multi-lib"], text=True)
    return [["-" + option for option in line.split("@")[1:]] for line in listing.splitlines()]


def link(variant, libraries):
    """Linked, so that calls have their targets and the branch converter has its work."""
    with tempfile.TemporaryDirectory() as folder:
        elf, raw = Path(folder, "elf"), Path(folder, "raw")
        subprocess.check_call([
            "arm-none-eabi-gcc", *variant, "-nostdlib", "-o", elf,
            "-Wl,--whole-archive", *libraries, "-Wl,--no-whole-archive",
            "-Wl,--unresolved-symbols=ignore-all,-z,muldefs,--entry=0"])
        subprocess.check_call(
            ["arm-none-eabi-objcopy", "-O", "binary", "-j", ".text", "-j", ".rodata", elf, raw])
        code = raw.read_bytes()
    return code + bytes(-len(code) % 4)


def main():
    code = b"".join(link(variant, libraries) for libraries in LIBRARY_SETS
                    for variant in variants())
    if len(code) < SIZE:
        sys.exit(f"error: the toolchain's libraries hold only {len(code)} bytes")
    Path(sys.argv[1]).write_bytes(code[:SIZE])


if __name__ == "__main__":
    main()
