/* Where QEMU loads a raw file. The kernel's head has no data, and so runs anywhere. */
ENTRY(program_start)

PHDRS { code PT_LOAD FLAGS(5); data PT_LOAD FLAGS(6); }

SECTIONS
{
    .text 0x40010000 : { *(.entry) *(.text* .rodata*) . = ALIGN(4); } :code
    .data : { *(.got* .data* .bss*) } :data
    /DISCARD/ : { *(.ARM.exidx* .ARM.extab* .note*) }
}
