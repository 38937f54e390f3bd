// The three cache operations, and the table that picks each processor's routines for them. None of
// them uses a stack or changes the mode, the interrupt masks or the SPSR.

#include "boot/assembly.inc"

#define ENABLE_SLOT     8
#define DISABLE_SLOT    12
#define CLEAN_SLOT      16
#define ROW_SIZE        20

        .section .start.processors, "ax"

// Switches the MMU or protection unit and the caches on, with a translation table below the kernel.
// In:     r4 = the kernel's destination, CACHES_NOT_ON clear
// Clobbers r0-r3, r6, r9-r12, lr.
function caches_enable
        mov     r3, #ENABLE_SLOT
        b       cpu_cache_op_dispatch
end_function caches_enable

// Switches the MMU or protection unit and the data cache off. Dirty lines are lost: clean first.
// Clobbers r0-r3, r9, r12, lr.
function caches_disable
        mov     r3, #DISABLE_SLOT
        b       cpu_cache_op_dispatch
end_function caches_disable

// Writes a range back to memory, at least, and makes it visible to instruction fetches.
// In:     r0 = start, r1 = end, r4 = the destination word
// Clobbers r0-r3, r9-r12, lr.
function caches_clean_range
        mov     r11, r1
        mov     r3, #CLEAN_SLOT
end_function caches_clean_range

// Goes on in a slot of the first row that matches this processor.
// In:     r3 = the slot
// Out:    r9 = MIDR
// Clobbers r1, r2, r12.
function cpu_cache_op_dispatch
        mrc     MIDR(r9)
        adr     r12, cpu_cache_type_table
.Ltry_row:
        ldmia   r12, {r1, r2}
        eor     r1, r1, r9
        tst     r1, r2
        addeq   pc, r12, r3
        add     r12, r12, #ROW_SIZE
        b       .Ltry_row
end_function cpu_cache_op_dispatch

.macro slot operation, family
        .ifc    \family, none
        mov     pc, lr
        .else
        b       \operation\()_caches_\family
        .endif
.endm

.macro row id, mask, enable, disable, clean
        .word   \id, \mask
        slot    enable, \enable
        slot    disable, \disable
        slot    clean, \clean
.endm

function cpu_cache_type_table
        //      id          mask        enable     disable    clean
        row     0x41000000, 0xff00f000, none,      none,      none      // before ARM7
        row     0x41007000, 0xfff8fe00, none,      none,      none      // ARM700, ARM710
        row     0x41807200, 0xffffff00, armv4_mmu, armv4_mmu, none      // ARM720T
        row     0x41007400, 0xff00ff00, armv3_mpu, armv3_mpu, armv3     // ARM74x
        row     0x41009400, 0xff00ff00, armv4_mpu, armv4_mpu, armv4_mpu // ARM94x
        row     0x41069260, 0xff0ffff0, armv4_mmu, armv4_mmu, armv5tej  // ARM926
        row     0x00007000, 0x0000f000, none,      none,      none      // any other ARM7
        row     0x4401a100, 0xffffffe0, armv4_mmu, armv4_mmu, armv4_mmu // SA-110, SA-1100
        row     0x6901b110, 0xfffffff0, armv4_mmu, armv4_mmu, armv4_mmu // SA-1110
        row     0x56056900, 0xffffff00, armv4_mmu, armv4_mmu, armv4_mmu // Marvell 0x69x
        row     0x56158000, 0xfffff000, armv4_mmu, armv4_mmu, armv5tej  // Marvell 0x8xx
        row     0x56050000, 0xff0f0000, armv4_mmu, armv4_mmu, armv5tej  // other Marvell ARMv5TE
        row     0x66015261, 0xff01fff1, fa526,     armv4_mmu, fa526     // FA526
        row     0x00020000, 0x000f0000, armv4_mmu, armv4_mmu, armv4_mmu // ARMv4T
        row     0x00050000, 0x000f0000, armv4_mmu, armv4_mmu, armv4_mmu // ARMv5TE
        row     0x00060000, 0x000f0000, armv4_mmu, armv4_mmu, armv5tej  // ARMv5TEJ
        row     0x0007b000, 0x000ff000, armv6,     armv4_mmu, armv6     // ARMv6
        row     0x000f0000, 0x000f0000, armv7,     armv7,     armv7     // the CPUID scheme
        row     0x00000000, 0x00000000, none,      none,      none      // ends every search
end_function cpu_cache_type_table
