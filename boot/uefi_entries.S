// The two ends of the UEFI stub: the firmware's way in, and the stub's way out into the start code.

#include "boot/assembly.inc"

#define EFI_UNSUPPORTED         0x80000003
#define NO_MACHINE_TYPE         0xffffffff

        .section .start.uefi, "ax"

// The PE entry point. The stub is Thumb-2 code. A core without Thumb-2 has no large physical
// address extension either, and gets the status with which the stub would refuse it.
// In:     r0 = image handle, r1 = system table; any privileged mode
// Out:    r0 = status, on failure only
function uefi_entry_gate
        mrc     MIDR(r2)
        mvn     r2, r2
        tst     r2, #MIDR_ARCHITECTURE
        mrceq   ID_PFR0(r2)
        andeq   r2, r2, #ID_PFR0_THUMB
        teqeq   r2, #ID_PFR0_THUMB_2
        load_address r2, uefi_image_entry
        movne   r0, #EFI_UNSUPPORTED
        movne   r2, lr
        armv7   bx r2                   // Firmware may be Thumb code.
end_function uefi_entry_gate

// Joins the common tail in whatever state the firmware left. There is no probe and no move: the
// stub has reserved the destination.
// In:     r0 = the kernel's destination, r1 = device tree, r2 = its size; boot services have ended
// Never returns.
function uefi_handoff_entry
        mov     r4, r0
        mov     r8, r1
        add     r5, r1, r2              // r5 = the tree's end

        // The firmware may have left our code in the data cache, and part of it runs uncached.
        load_address r0, finish_setup_and_unpack
        load_address r1, start_code_end
        bl      caches_clean_range

        mrs     r0, cpsr
        msr     spsr_cxsf, r0
        test_hyp_mode cpsr, r0
        beq     .Lin_hyp
        mrc     SCTLR(r0)
        tst     r0, #SCTLR_M
        orreq   r4, r4, #CACHES_NOT_ON
        b       .Ljoin_tail

.Lin_hyp:
        mrc     HSCTLR(r0)
        tst     r0, #SCTLR_M
        bne     .Lstay_in_hyp
        orr     r6, r4, #CACHES_NOT_ON
        bl      prepare_hyp_mode
        bl      enter_svc_mode
        mov     r0, #PSR_MODE_HYP
        msr     spsr_cxsf, r0
        mov     r4, r6
        b       .Ljoin_tail

        // The firmware's mapping serves until leave_hyp_and_jump_to_kernel.
.Lstay_in_hyp:
        bic     r0, r0, #SCTLR_TE
        mcr     HSCTLR(r0)
        load_address r0, hyp_handoff_vectors
        mcr     HVBAR(r0)
        armv7   isb

.Ljoin_tail:
        mov     r0, r8
        mov     r1, r5
        bl      caches_clean_range
        load_address sp, stack_top
        mov     r7, #NO_MACHINE_TYPE
        b       finish_setup_and_unpack
end_function uefi_handoff_entry
