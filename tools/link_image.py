#!/usr/bin/env python3
"""Links the built code around a payload, whatever that holds, and checks the result."""

import argparse
import subprocess
import tempfile
from pathlib import Path
from typing import NamedTuple

from check_image import check_image, read_symbols

PAYLOAD_SOURCE = b'.section .payload, "a"\n.incbin "payload"\n'


class Image(NamedTuple):
    raw: bytes
    elf: bytes
    symbols: dict


def link_image(build, payload, bss_size):
    boot = build.resolve() / "boot"
    libraries = (boot / "libraries.txt").read_text().splitlines()

    with tempfile.TemporaryDirectory() as name:
        folder = Path(name)

        def run(tool, *args, **options):
            subprocess.run([f"arm-none-eabi-{tool}", *args], cwd=folder, check=True, **options)

        (folder / "payload").write_bytes(payload)
        run("as", "-march=armv4", "-o", "payload.o", input=PAYLOAD_SOURCE)
        run("ld", "--gc-sections", "--emit-relocs", "--fatal-warnings", "-T", boot / "image.ld",
            f"--defsym=kernel_bss_size={bss_size}", "-o", "image.elf", "payload.o",
            "--start-group", *libraries, "--end-group")
        run("objcopy", "-O", "binary", "image.elf", "image")

        elf = folder / "image.elf"
        check_image(elf)
        return Image((folder / "image").read_bytes(), elf.read_bytes(), read_symbols(elf))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    for option in ("--build", "--payload", "--image", "--elf"):
        parser.add_argument(option, type=Path, required=True)
    args = parser.parse_args()
    image = link_image(args.build, args.payload.read_bytes(), 0)
    args.image.write_bytes(image.raw)
    args.elf.write_bytes(image.elf)


if __name__ == "__main__":
    main()
