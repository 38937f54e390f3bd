// caches_disable for each processor family. The instruction cache stays as it is.
// In:     the data cache is clean
// Clobbers r0-r3, r9, r12, lr.

#include "boot/assembly.inc"

// Leaves r0 = 0, for the operations that follow.
.macro clear_in_sctlr bits
        mrc     SCTLR(r0)
        bic     r0, r0, #\bits
        mcr     SCTLR(r0)
        mov     r0, #0
.endm

        .section .start.cache_disable, "ax"

function disable_caches_armv3_mpu
        clear_in_sctlr (SCTLR_M | SCTLR_C | SCTLR_W)
        mcr     INVALIDATE_ARMV3_CACHE(r0)
        mov     pc, lr
end_function disable_caches_armv3_mpu

function disable_caches_armv4_mpu
        clear_in_sctlr (SCTLR_M | SCTLR_C | SCTLR_W)
        mcr     DRAIN_WRITE_BUFFER(r0)
        mcr     INVALIDATE_DCACHE(r0)
        mcr     INVALIDATE_ICACHE(r0)
        mov     pc, lr
end_function disable_caches_armv4_mpu

function disable_caches_armv4_mmu
        clear_in_sctlr (SCTLR_M | SCTLR_C | SCTLR_W)
        mcr     INVALIDATE_BOTH_CACHES(r0)
        mcr     INVALIDATE_TLBS(r0)
        mov     pc, lr
end_function disable_caches_armv4_mmu

function disable_caches_armv7
        mov     r12, lr
        bl      enable_cp15_barriers
        clear_in_sctlr (SCTLR_M | SCTLR_C)
        mrc     ID_MMFR0(r1)
        tst     r1, #ID_MMFR0_VMSA
        mcrne   INVALIDATE_TLBS(r0)
        mcr     INVALIDATE_PREDICTOR(r0)
        mcr     DATA_BARRIER(r0)
        mcr     INSTRUCTION_BARRIER(r0)
        mov     pc, r12
end_function disable_caches_armv7
