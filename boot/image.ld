/* The image, as it lies in the file and in memory. The packer supplies the payload and
 * kernel_bss_size. What cannot be asserted here, tools/check_image.py checks. */

#include "include/layout.h"

ENTRY(image_header)

/* Where the run time goes on a fault; kept whether or not anything can cause one today. */
EXTERN(on_buffer_overflow on_division_by_zero)

SECTIONS
{
    .header 0 : { KEEP(*(.header)) }

    .text : {
        text_start = .;

        *(.start.entry)
        *(.start.processors)
        clean_routines_start = .;
        *(.start.cache_clean)
        self_move_code_end = .;
        *(.start.cache_disable)
        *(.start.hyp)
        *(.start.uefi)
        *(.start.cache_enable)
        start_code_end = .;

        /* What runs before the global offset table is corrected. */
        *libearly_code.a:(.text*)
        *libfdt_read.a:(.text*)
        *libc_routines.a:(.text*)
        early_code_end = .;

        *libunpacker.a:(.text*)
        *libxz.a:(.text*)
        plain_road_end = .;

        *libuefi_stub.a:(.text*)
        *libfdt_write.a:(.text*)
        code_end = .;

        *(.loader_info)
        *(SORT_BY_ALIGNMENT(.rodata*))

        . = ALIGN(4);
        payload_start = .;
        KEEP(*(.payload))
        payload_end = .;
        . = ALIGN(SECTION_ALIGNMENT);
    } =0

    /* The start code does not clear memory for the stub, which runs before it. */
    .data : {
        data_start = .;
        got_start = .;
        *(.got)
        got_end = .;
        *(.got.plt .igot.plt)
        *libuefi_stub.a:(.data* .bss*)
        . = ALIGN(FILE_ALIGNMENT);
        data_end = .;
    }

    .bss : {
        bss_start = .;
        *libunpacker.a:(.bss*)
        *libxz.a:(.bss*)
        . = ALIGN(8);
        bss_end = .;
    }

    .other_data : { *(.data* .bss*) }
    .constructors : { KEEP(*(.init_array* .fini_array*)) }
    /DISCARD/ : { *(.ARM.exidx*) }
}

unpacked_size_word = payload_end - 4;
stack_top = bss_end + STACK_SIZE;
scratch_arena = stack_top;
scratch_arena_end = scratch_arena + SCRATCH_ARENA_SIZE;

/* The firmware allocates up to here, so the arena is ours under UEFI too. */
image_end = ALIGN(scratch_arena_end, SECTION_ALIGNMENT);

text_size = data_start - text_start;
data_file_size = data_end - data_start;
data_memory_size = image_end - data_start;

/* The image moves when the kernel ends at least one byte past finish_setup_and_unpack. That is a
 * word-aligned address, so the copy can begin this low. */
lowest_copy = finish_setup_and_unpack + MOVE_GAP - MOVE_ALIGNMENT + 4;

ASSERT(boot_entry == HEADERS_SIZE, "the raw entry branches to the first byte behind the headers")
ASSERT(self_move_code_end <= lowest_copy, "the self-move could overwrite its own code")
ASSERT(code_end <= payload_start, "code behind the payload would be mapped execute-never")
ASSERT(code_end - boot_entry <= 0x100000, "only two sections of code are mapped executable")
ASSERT(hyp_call_vectors % 32 == 0 && hyp_handoff_vectors % 32 == 0, "HVBAR would drop address bits")
ASSERT(stack_top % 8 == 0, "compiled code relies on an 8-byte aligned stack")
ASSERT(got_end > got_start && bss_end > bss_start, "the start code's loops run at least once")
ASSERT(bss_start == data_end, "boot loaders expect the zero-initialised data at the file's end")
ASSERT(SIZEOF(.other_data) == 0, "only the stub has initialised data, and early code has none")
ASSERT(SIZEOF(.constructors) == 0, "nothing would run these constructors")
