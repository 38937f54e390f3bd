"""Checks a linked image for what the start code relies on and the linker script cannot assert."""

import re
import subprocess
from typing import NamedTuple

CONDITION = "(eq|ne|cs|cc|mi|pl|vs|vc|hi|ls|ge|lt|gt|le)?"
ARMV4 = re.compile(
    "((and|eor|sub|rsb|add|adc|sbc|rsc|orr|mov|bic|mvn|lsl|lsr|asr|ror|rrx"
    "|mul|mla|[su]mull|[su]mlal)s?|tst|teq|cmp|cmn|b|bl|nop|mrs|msr|mcr|mrc|svc|push|pop"
    f"|(ldr|str)(b|h)?|ldrs[bh]|(ldm|stm)(ia|ib|da|db|fd)?){CONDITION}|.word")
ARMV7_IN_ASSEMBLY = {"isb", "hvc", "eret", "bx"}

PC_RELATIVE = {"CALL", "JUMP24", "REL32", "THM_CALL", "THM_JUMP24", "THM_JUMP19"}
THROUGH_TABLE = {"BASE_PREL", "GOT_BREL", "GOT_PREL", "GOTOFF32"}


class BuildError(Exception):
    pass


class Reference(NamedTuple):
    source: int
    kind: str
    target: int


def output_of(tool, *args):
    return subprocess.run([f"arm-none-eabi-{tool}", *args], stdout=subprocess.PIPE, text=True,
                          check=True).stdout


def read_symbols(elf):
    rows = (line.split() for line in output_of("nm", "--defined-only", elf).splitlines())
    return {name: int(address, 16) for address, _, name in rows}


def read_relocations(elf):
    """Those of the loaded sections, which --emit-relocs has kept."""
    for table in output_of("readelf", "-rW", elf).split("Relocation section ")[1:]:
        if not table.startswith("'.rel.debug"):
            rows = re.findall(r"^(\w+) +\w+ +R_ARM_(\w+) +(\w+) +(\S+)", table, re.M)
            for source, kind, target, name in rows:
                # A file's own constants are named by their section alone, and lie within bounds.
                target = source if name == ".text" else target
                yield Reference(int(source, 16), kind, int(target, 16))


def read_instructions(elf, start, end):
    """(address, encoding, mnemonic, operands) for each."""
    listing = output_of("objdump", "-dz", f"--start-address={start}", f"--stop-address={end}", elf)
    rows = re.findall(r"^ *(\w+):\t([\w ]+?) *\t(\S*)(.*)", listing, re.M)
    return [(int(address, 16), *rest) for address, *rest in rows]


def local_references(instructions):
    """Branches, literal loads and ADRs, of which most leave no relocation."""
    for address, _, mnemonic, operands in instructions:
        if named := re.search(r"(\w+) <", operands):
            yield Reference(address, "LOCAL", int(named[1], 16))
        elif (adr := re.search(r", pc, #(\d+)", operands)) and mnemonic[:3] in ("add", "sub"):
            sign = 1 if mnemonic.startswith("add") else -1
            yield Reference(address, "LOCAL", address + 8 + sign * int(adr[1]))


def require(condition, address, fault):
    if not condition:
        raise BuildError(f"the image is unsound at {address:#x}: {fault}")


def check_addressing(at, relocations):
    link_time_values = (range(at["text_start"]),
                        range(at["bounds_record"], at["bounds_record"] + 20),
                        range(at["loader_info_table"], at["loader_info_table"] + 28))
    unpacker = range(at["early_code_end"], at["plain_road_end"])
    for source, kind, _ in relocations:
        if kind in THROUGH_TABLE:
            require(source in unpacker, source, "the global offset table may not be corrected yet")
        elif kind not in PC_RELATIVE:
            require(any(source in place for place in link_time_values), source,
                    "nothing corrects this absolute address")


def check_references(at, references):
    def span(start, end):
        return range(at[start], at[end])

    unpacker = span("early_code_end", "plain_road_end")
    stub = span("plain_road_end", "code_end")
    early = span("start_code_end", "early_code_end")
    rules = [
        # (from, not to, because)
        (early, range(at["early_code_end"], at["code_end"]), "early code must keep to itself"),
        (early, span("data_start", "image_end"), "early code runs before the data is ready"),
        (stub, unpacker, "the stub runs before the global offset table is corrected"),
        (stub, span("bss_start", "image_end"), "the stub runs before this memory is cleared"),
        (unpacker, stub, "older cores cannot run the stub's code"),
        (span("placement_check", "finish_setup_and_unpack"), range(at["placement_check"]),
         "the self-move does not copy the target"),
        (span("finish_setup_and_unpack", "code_end"), range(at["finish_setup_and_unpack"]),
         "the kernel may have overwritten the target"),
    ]
    clean_slots = range(at["cpu_cache_type_table"] + 16, at["clean_routines_start"], 20)
    for after_the_copy in (span("move_block", "finish_setup_and_unpack"), clean_slots,
                           span("caches_clean_range", "cpu_cache_type_table"),
                           span("clean_routines_start", "self_move_code_end")):
        rules.append((after_the_copy, span("self_move_code_end", "code_end"),
                      "the self-move may have overwritten the target"))

    for source, kind, target in references:
        # The translation table needs to know where boot_entry is, not what it holds.
        if (kind, target) != ("REL32", at["boot_entry"]):
            for sources, targets, because in rules:
                require(source not in sources or target not in targets, source, because)


def check_instructions(at, instructions):
    for address, encoding, mnemonic, operands in instructions:
        require(not (mnemonic.startswith("str") and "[pc" in operands), address, "a write to .text")
        allowed = ARMV4.fullmatch(mnemonic) or (address < at["start_code_end"] and
                                                mnemonic in ARMV7_IN_ASSEMBLY)
        require(allowed and len(encoding) == 8, address, f"ARMv4 cannot run this {mnemonic}")


def check_sections(at, elf):
    headers = output_of("readelf", "-SAW", elf)
    loaded = dict(re.findall(r"\] (\.\S+) +\w+ +(?:\w+ +){4}(W?AX?) ", headers))
    described = {".header": "AX", ".text": "AX", ".data": "WA", ".bss": "WA"}
    require(loaded == described, at["text_start"],
            f"the PE header does not describe these sections or their rights: {loaded}")
    require("Tag_CPU_unaligned_access: v6" not in headers, at["text_start"],
            "code was compiled to make unaligned accesses")


def check_image(elf):
    at = read_symbols(elf)
    relocations = list(read_relocations(elf))
    plain_road = read_instructions(elf, at["text_start"], at["plain_road_end"])

    check_sections(at, elf)
    check_addressing(at, relocations)
    check_references(at, relocations + list(local_references(plain_road)))
    check_instructions(at, plain_road)
