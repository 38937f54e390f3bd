// caches_enable for each processor family.
// In:     r4 = the kernel's destination; MMU or protection unit and data cache off
// Clobbers r0-r3, r6, r9-r12, lr.

#include "boot/assembly.inc"

// Region 7 of a protection unit, which outranks the others.
#define REGION_ALL_MEMORY       0x3f
#define REGION_7_ONLY           (1 << 7)
#define REGION_7_FULL_ACCESS    (3 << 14)

// First-level section descriptors.
#define SECTION_SHIFT           20
#define SECTION                 0x002
#define SECTION_BUFFERED        0x004
#define SECTION_CACHED          0x008
#define SECTION_BIT_4           0x010   // must be one before ARMv6, where it became execute-never
#define SECTION_FULL_ACCESS     0xc00
#define ARMV7_RAM               (SECTION | SECTION_BUFFERED | SECTION_CACHED)
#define ARMV4_RAM               (ARMV7_RAM | SECTION_BIT_4)
#define NOT_RAM                 (SECTION | SECTION_BIT_4)

#define TABLE_SHIFT             14      // 16 KiB
#define WINDOW_SHIFT            18      // 256 KiB
#define WINDOW_SIZE             0x10000000

#define DACR_ALL_MANAGER        0xffffffff
#define DACR_DOMAIN_0_CLIENT    0xfffffffd      // Execute-never binds a client only.
#define TTBCR_N                 0x7
#define TTBCR_PD0               (1 << 4)
#define TTBCR_EAE               (1 << 31)

        .section .start.cache_enable, "ax"

function enable_caches_armv3_mpu
        mov     r0, #REGION_ALL_MEMORY
        mcr     DATA_REGION_7(r0)
        mov     r0, #REGION_7_ONLY
        mcr     DATA_CACHEABLE(r0)
        mcr     WRITE_BUFFERED(r0)
        mov     r0, #REGION_7_FULL_ACCESS
        mcr     DATA_PERMISSIONS(r0)

        mov     r1, #0
        mcr     INVALIDATE_ARMV3_CACHE(r1)
        mrc     SCTLR(r0)
        orr     r0, r0, #SCTLR_M | SCTLR_C | SCTLR_W
        mcr     SCTLR(r0)
        mcr     INVALIDATE_ARMV3_CACHE(r1)
        mov     pc, lr
end_function enable_caches_armv3_mpu

// The data cache is write-through, as the clean routine's walk reaches only some of its sets.
function enable_caches_armv4_mpu
        mov     r0, #REGION_ALL_MEMORY
        mcr     DATA_REGION_7(r0)
        mcr     INSTRUCTION_REGION_7(r0)
        mov     r0, #REGION_7_ONLY
        mcr     DATA_CACHEABLE(r0)
        mcr     INSTRUCTION_CACHEABLE(r0)
        mov     r0, #REGION_7_FULL_ACCESS
        mcr     INSTRUCTION_PERMISSIONS(r0)
        mcr     DATA_PERMISSIONS(r0)

        mov     r1, #0
        mcr     WRITE_BUFFERED(r1)
        mcr     DRAIN_WRITE_BUFFER(r1)
        mcr     INVALIDATE_ICACHE(r1)
        mcr     INVALIDATE_DCACHE(r1)
        mrc     SCTLR(r0)
        orr     r0, r0, #SCTLR_M | SCTLR_C | SCTLR_W | SCTLR_D
        orr     r0, r0, #SCTLR_I
        mcr     SCTLR(r0)
        mcr     INVALIDATE_ICACHE(r1)
        mcr     INVALIDATE_DCACHE(r1)
        mov     pc, lr
end_function enable_caches_armv4_mpu

// Goes on into enable_caches_armv4_mmu.
function enable_caches_armv6
        mrc     SCTLR(r0)
        bic     r0, r0, #SCTLR_A
        orr     r0, r0, #SCTLR_U
        mcr     SCTLR(r0)
end_function enable_caches_armv6

function enable_caches_armv4_mmu
        mov     r12, lr
        mov     r6, #ARMV4_RAM
        bl      build_identity_map
        mov     r2, #0
        mcr     DRAIN_WRITE_BUFFER(r2)
        mcr     INVALIDATE_TLBS(r2)
        mrc     SCTLR(r0)
        orr     r0, r0, #SCTLR_P | SCTLR_D
        orr     r0, r0, #SCTLR_I | SCTLR_RR
        bl      enable_mmu_with_table
        mcr     INVALIDATE_TLBS(r2)
        mov     pc, r12
end_function enable_caches_armv4_mmu

function enable_caches_fa526
        mov     r12, lr
        mov     r6, #ARMV4_RAM
        bl      build_identity_map
        mov     r2, #0
        mcr     INVALIDATE_BOTH_CACHES(r2)
        mcr     DRAIN_WRITE_BUFFER(r2)
        mcr     INVALIDATE_TLBS(r2)
        mrc     SCTLR(r0)
        orr     r0, r0, #SCTLR_I
        bl      enable_mmu_with_table
        mcr     INVALIDATE_TLBS(r2)
        mov     pc, r12
end_function enable_caches_fa526

// On a core without an MMU the caches alone go on.
function enable_caches_armv7
        mov     r12, lr
        bl      enable_cp15_barriers
        mrc     ID_MMFR0(r11)
        mov     r6, #ARMV7_RAM
        tst     r11, #ID_MMFR0_VMSA
        blne    build_identity_map

        mov     r2, #0
        mcr     DATA_BARRIER(r2)
        mrc     SCTLR(r0)
        bic     r0, r0, #SCTLR_TRE | SCTLR_A
        orr     r0, r0, #SCTLR_C | SCTLR_W | SCTLR_P | SCTLR_CP15BEN
        orr     r0, r0, #SCTLR_I | SCTLR_RR
        orr     r0, r0, #SCTLR_U
        tst     r11, #ID_MMFR0_VMSA
        beq     .Lswitch_on

        orr     r0, r0, #SCTLR_M
        mcr     INVALIDATE_TLBS(r2)
        mrc     TTBCR(r9)
        bic     r9, r9, #TTBCR_EAE | TTBCR_PD0 | TTBCR_N
        mov     r1, #DACR_DOMAIN_0_CLIENT
        mcr     TTBR0(r3)
        mcr     DACR(r1)
        mcr     TTBCR(r9)

.Lswitch_on:
        mcr     INSTRUCTION_BARRIER(r2)
        mcr     SCTLR(r0)
        mrc     SCTLR(r0)
        mcr     INSTRUCTION_BARRIER(r2)
        mov     pc, r12
end_function enable_caches_armv7

// Writes a translation table below the kernel that maps every section to itself. RAM is taken to be
// a window of 256 MiB from the table on, and the two sections that hold our code.
// In:     r4 = the kernel's destination, r6 = the attributes of RAM
// Out:    r3 = the table
// Clobbers r0-r2, r9, r10.
function build_identity_map
        sub     r3, r4, #TRANSLATION_TABLE_SIZE
        mov     r3, r3, lsr #TABLE_SHIFT
        mov     r3, r3, lsl #TABLE_SHIFT
        mov     r9, r3, lsr #WINDOW_SHIFT
        mov     r9, r9, lsl #WINDOW_SHIFT       // r9 = the window's first byte
        adds    r10, r9, #WINDOW_SIZE
        movcs   r10, #0                         // It ends at 4 GiB at the latest.
        sub     r10, r10, #1                    // r10 = its last byte

        mov     r0, r3
        mov     r1, #0                          // r1 = the section's base
.Lmap_section:
        cmp     r1, r9
        cmphs   r10, r1
        orrhs   r2, r1, r6
        orrlo   r2, r1, #NOT_RAM
        orr     r2, r2, #SECTION_FULL_ACCESS
        str     r2, [r0], #4
        adds    r1, r1, #1 << SECTION_SHIFT
        bcc     .Lmap_section

        load_address r1, boot_entry
        mov     r1, r1, lsr #SECTION_SHIFT
        add     r0, r3, r1, lsl #2
        orr     r2, r6, r1, lsl #SECTION_SHIFT
        orr     r2, r2, #SECTION_FULL_ACCESS
        str     r2, [r0]
        adds    r2, r2, #1 << SECTION_SHIFT
        strcc   r2, [r0, #4]                    // The last section has no next.
        mov     pc, lr
end_function build_identity_map

// In:     r0 = the new SCTLR, r3 = the translation table
// Clobbers r0, r1.
function enable_mmu_with_table
        orr     r0, r0, #SCTLR_M | SCTLR_C | SCTLR_W
        mov     r1, #DACR_ALL_MANAGER
        mcr     TTBR0(r3)
        mcr     DACR(r1)
        b       .Lswitch_mmu_on

        // One cache line holds the switch and a return that must wait for the value read back.
        .balign 32
.Lswitch_mmu_on:
        mcr     SCTLR(r0)
        mrc     SCTLR(r0)
        sub     pc, lr, r0, lsr #32
end_function enable_mmu_with_table
