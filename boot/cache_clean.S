// caches_clean_range for each processor family. Only ARMv7 looks at the range; the others clean the
// whole cache.
// In:     r0 = start, r11 = end, r4 = the destination word, r9 = MIDR
// Clobbers r0-r3, r9-r12, lr.

#include "boot/assembly.inc"

// The data cache's fields in CTR, before ARMv7 and from ARMv7 on.
#define CTR_LINE_SHIFT          12
#define CTR_LINE_MASK           0x3
#define CTR_HALF_AS_BIG_AGAIN   (1 << 14)
#define CTR_SIZE_SHIFT          18
#define CTR_SIZE_MASK           0x7
#define CTR_DMINLINE_SHIFT      16
#define CTR_DMINLINE_MASK       0xf

#define INDEX_SEGMENT_SHIFT     5
#define INDEX_ENTRY_SHIFT       26

.macro return_if_caches_not_on
        tst     r4, #CACHES_NOT_ON
        movne   pc, lr
.endm

// Sets `result` to `unit` << a field of the CTR in r3. Clobbers r1.
.macro scale_by_ctr_field result, unit, shift, mask
        mov     r1, #\mask
        and     r1, r1, r3, lsr #\shift
        mov     \result, #\unit
        mov     \result, \result, lsl r1
.endm

        .section .start.cache_clean, "ax"

// The cache is write-through.
function clean_caches_armv3
        return_if_caches_not_on
        mov     r0, #0
        mcr     INVALIDATE_ARMV3_CACHE(r0)
        mov     pc, lr
end_function clean_caches_armv3

// The walk covers 8 sets, and an ARM946E-S has more: this holds for a write-through cache only.
function clean_caches_armv4_mpu
        return_if_caches_not_on
        mov     r1, #7 << INDEX_SEGMENT_SHIFT
.Lflush_segment:
        orr     r2, r1, #63 << INDEX_ENTRY_SHIFT
.Lflush_entry:
        mcr     FLUSH_DCACHE_BY_INDEX(r2)
        subs    r2, r2, #1 << INDEX_ENTRY_SHIFT
        bhs     .Lflush_entry
        subs    r1, r1, #1 << INDEX_SEGMENT_SHIFT
        bhs     .Lflush_segment
        b       invalidate_icache_and_drain
end_function clean_caches_armv4_mpu

// These cores cannot be told to clean. Reading twice the cache's size evicts every line.
function clean_caches_armv4_mmu
        return_if_caches_not_on
        mov     r2, #0x10000            // r2 = bytes to read
        mov     r11, #32                // r11 = line size
        mrc     CTR(r3)
        teq     r3, r9                  // A core without CTR answers with MIDR.
        beq     .Levict
        scale_by_ctr_field r2, 1024, CTR_SIZE_SHIFT, CTR_SIZE_MASK
        tst     r3, #CTR_HALF_AS_BIG_AGAIN
        addne   r2, r2, r2, lsr #1
        scale_by_ctr_field r11, 8, CTR_LINE_SHIFT, CTR_LINE_MASK
.Levict:
        adr     r1, clean_caches_armv4_mmu
        bic     r1, r1, #63
.Lread_line:
        ldr     r0, [r1], r11
        subs    r2, r2, r11
        bhi     .Lread_line

        mov     r0, #0
        mcr     INVALIDATE_ICACHE(r0)
        mcr     INVALIDATE_DCACHE(r0)
        mcr     DRAIN_WRITE_BUFFER(r0)
        mov     pc, lr
end_function clean_caches_armv4_mmu

function clean_caches_fa526
        return_if_caches_not_on
        mov     r0, #0
        mcr     FLUSH_DCACHE(r0)
        b       invalidate_icache_and_drain
end_function clean_caches_fa526

// Goes on into invalidate_icache_and_drain.
function clean_caches_armv5tej
        return_if_caches_not_on
.Lflush_dirty_line:
        mrc     TEST_AND_FLUSH_DCACHE(APSR_nzcv)
        bne     .Lflush_dirty_line
end_function clean_caches_armv5tej

function invalidate_icache_and_drain
        mov     r0, #0
        mcr     INVALIDATE_ICACHE(r0)
        mcr     DRAIN_WRITE_BUFFER(r0)
        mov     pc, lr
end_function invalidate_icache_and_drain

function clean_caches_armv6
        mov     r0, #0
        tst     r4, #CACHES_NOT_ON
        mcreq   FLUSH_DCACHE(r0)
        mcr     INVALIDATE_ICACHE(r0)
        mcreq   FLUSH_UNIFIED_CACHE(r0)
        mcr     DRAIN_WRITE_BUFFER(r0)
        mov     pc, lr
end_function clean_caches_armv6

function clean_caches_armv7
        mov     r12, lr
        bl      enable_cp15_barriers
        mov     r10, #0
        tst     r4, #CACHES_NOT_ON
        bne     .Lsynchronise

        mrc     ID_MMFR1(r3)
        tst     r3, #ID_MMFR1_WHOLE_CACHE
        mcrne   FLUSH_DCACHE(r10)
        bne     .Lsynchronise

        // The walk ends on the last line, not behind it, as that address could wrap.
        mrc     CTR(r3)
        scale_by_ctr_field r2, 4, CTR_DMINLINE_SHIFT, CTR_DMINLINE_MASK
        sub     r3, r2, #1
        bic     r0, r0, r3
        sub     r11, r11, #1
        bic     r11, r11, r3
        cmp     r0, r11
        bhi     .Lsynchronise
.Lflush_line:
        mcr     FLUSH_DCACHE_BY_ADDRESS(r0)
        teq     r0, r11
        add     r0, r0, r2
        bne     .Lflush_line

.Lsynchronise:
        mcr     DATA_BARRIER(r10)
        mcr     INVALIDATE_ICACHE(r10)
        mcr     DATA_BARRIER(r10)
        mcr     INSTRUCTION_BARRIER(r10)
        mov     pc, r12
end_function clean_caches_armv7

// Makes the CP15 barriers usable in the current mode. The barrier instructions would need no such
// step, but the ARMv6 cores with the CPUID scheme lack them; there the bit always reads as one.
// Clobbers r2.
function enable_cp15_barriers
        mrc     SCTLR(r2)
        tst     r2, #SCTLR_CP15BEN
        bne     .Lhyp_has_its_own_bit
        orr     r2, r2, #SCTLR_CP15BEN
        mcr     SCTLR(r2)
        armv7   isb
.Lhyp_has_its_own_bit:
        test_hyp_mode cpsr, r2
        movne   pc, lr
        mrc     HSCTLR(r2)
        orr     r2, r2, #SCTLR_CP15BEN
        mcr     HSCTLR(r2)
        armv7   isb
        mov     pc, lr
end_function enable_cp15_barriers
