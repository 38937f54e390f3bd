ENTRY(kernel_start)

SECTIONS
{
    .text 0 : {
        *(.entry)
        *kernel.cpp.obj(.text* .rodata*)
        *console.cpp.obj(.text* .rodata*)
        plain_road_size = .;
        *(.text* .rodata*)
        . = ALIGN(4);
        kernel_size = .;
    }
    .data : { *(.got .data* .bss*) }
    /DISCARD/ : { *(.ARM.exidx*) }
}

ASSERT(plain_road_size <= 1024, "the tests cut the kernel down to its first KiB")
ASSERT(SIZEOF(.data) == 0, "nothing prepares global data for this kernel")
