#!/usr/bin/env python3
"""Packs a raw kernel into a boot image."""

import argparse
import os
import re
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

from check_image import BuildError
from link_image import link_image

# One thread makes one block. 128 MiB is dictionary property 0x1e.
XZ = ["xz", "--format=xz", "--check=crc32", "--threads=1", "--arm", "--lzma2=dict=128MiB"]

LAYOUT_HEADER = Path(__file__).resolve().parent.parent / "include/layout.h"
LAYOUT = {name: int(value, 16)
          for name, value in re.findall(r"#define (\w+) (0x\w+)", LAYOUT_HEADER.read_text())}

# What fits the memory that the UEFI stub reserves.
LARGEST_KERNEL = LAYOUT["RESERVATION_OFFSET"] + LAYOUT["RESERVATION_SIZE"] - LAYOUT["KERNEL_OFFSET"]


def parse_bss_size(text):
    if re.fullmatch(r"[0-9]+", text):
        return int(text)
    if re.fullmatch(r"0[xX][0-9a-fA-F]+", text):
        return int(text, 16)
    raise BuildError(f"the BSS size {text!r} is not a decimal or 0x number of bytes")


def read_kernel(name, bss_size):
    if not name:
        raise BuildError("no kernel given: make image KERNEL=file [KERNEL_BSS=bytes] [IMAGE=file]")
    with open(name, "rb") as file:
        kernel = file.read(LARGEST_KERNEL + 1)
    if not kernel:
        raise BuildError(f"the kernel {name} is empty")
    if kernel.startswith(b"\x7fELF"):
        raise BuildError(f"the kernel {name} is an ELF file; make a raw binary of it with "
                         "arm-none-eabi-objcopy -O binary")
    if len(kernel) + bss_size > LARGEST_KERNEL:
        raise BuildError(f"the kernel {name} with its BSS exceeds {LARGEST_KERNEL:#x} bytes, "
                         "all that is reserved for it under UEFI")
    return kernel


def check_output(path, kernel_name):
    if not path.parent.is_dir():
        raise BuildError(f"there is no folder {path.parent} for the image")
    if path.exists() and (not path.is_file() or path.samefile(kernel_name)):
        raise BuildError(f"will not replace {path} with the image")


def compress(kernel):
    # Without the user's XZ_OPT and XZ_DEFAULTS, equal input gives equal bytes.
    environment = {"PATH": os.environ["PATH"]}
    return subprocess.run(XZ, input=kernel, stdout=subprocess.PIPE, env=environment,
                          check=True).stdout


def replace_file(path, content):
    """Leaves either the old file or the whole new one."""
    try:
        with tempfile.TemporaryDirectory(dir=path.parent) as folder:
            draft = Path(folder, path.name)
            draft.write_bytes(content)
            draft.replace(path)
    except OSError as error:
        raise BuildError(f"{path}: {error.strerror}") from error


def pack(args):
    bss_size = parse_bss_size(args.bss)
    kernel = read_kernel(args.kernel, bss_size)
    for output in filter(None, (args.image, args.elf)):
        check_output(output, args.kernel)

    stream = compress(kernel)
    image = link_image(args.build, stream + struct.pack("<I", len(kernel)), bss_size)
    if args.elf:
        replace_file(args.elf, image.elf)
    replace_file(args.image, image.raw)

    in_memory = image.symbols["scratch_arena_end"]
    behind_kernel = max(bss_size, LAYOUT["MOVE_GAP"] + in_memory)
    with_move = LAYOUT["KERNEL_OFFSET"] + len(kernel) + behind_kernel
    print(f"{args.image}: {len(image.raw)} bytes, {image.symbols['payload_start']} of them ahead "
          "of the payload")
    print(f"  kernel: {len(kernel)} bytes packed to {len(stream)}, and {bss_size} of BSS")
    print(f"  RAM:    {in_memory} bytes at the load address, and {with_move} from the start of RAM")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", type=Path, required=True, help="the target build's folder")
    parser.add_argument("--kernel", required=True, help="a raw kernel, entered at its first byte")
    parser.add_argument("--bss", default="0", help="the kernel's zero-initialised size in bytes")
    parser.add_argument("--image", type=Path, required=True, help="where the image goes")
    parser.add_argument("--elf", type=Path, help="where the image with its symbols goes")
    try:
        pack(parser.parse_args())
    except OSError as error:
        sys.exit(f"error: {error.filename or 'packing'}: {error.strerror}")
    except (BuildError, subprocess.CalledProcessError) as error:
        sys.exit(f"error: {error}")


if __name__ == "__main__":
    main()
