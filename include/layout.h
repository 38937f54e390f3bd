// The sizes and distances that the start code, the linker script, the UEFI stub, the packer and the
// tests must agree on. Plain numbers only: C++, the assembler and the linker all read this file.
#pragma once

// The file
#define HEADERS_SIZE 0x1000
#define SECTION_ALIGNMENT 0x1000
#define FILE_ALIGNMENT 0x200

// Behind the zero-initialised data
#define STACK_SIZE 0x1000
#define SCRATCH_ARENA_SIZE 0x10000

// The kernel lies this far above a 2 MiB boundary, with the translation table right below it.
#define RAM_ALIGNMENT 0x200000
#define KERNEL_OFFSET 0x8000
#define TRANSLATION_TABLE_SIZE 0x4000

// The image moves itself to (the kernel's end + MOVE_GAP) rounded down to MOVE_ALIGNMENT.
#define MOVE_GAP 0x900
#define MOVE_ALIGNMENT 0x100

// Under UEFI the kernel's memory is reserved from this far above the 2 MiB boundary.
#define RESERVATION_OFFSET 0x3000
#define RESERVATION_SIZE 0x2000000
