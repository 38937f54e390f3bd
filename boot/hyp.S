// HYP mode. The start code works in SVC mode and leaves a small call interface behind in HYP mode,
// through which it returns there for the kernel: r0 = call, r1 = argument, HVC #0, answer in r0.

#include "boot/assembly.inc"

#define HYP_SET_VECTOR_BASE     0
#define HYP_RESTART_AT          1
#define HYP_UNKNOWN_CALL        0x0badca11

#define HDCR_HPMN               0x1f
#define ICC_HSRE_SRE            (1 << 0)
#define ICC_HSRE_ENABLE         (1 << 3)

        .section .start.hyp, "ax"

        .balign 32
function hyp_call_vectors
        b       .                       // not used
        b       .                       // undefined instruction
        b       .                       // HVC in HYP mode
        b       .                       // prefetch abort
        b       .                       // data abort
        b       hyp_call_handler        // HVC in another mode
        b       .                       // IRQ
        b       .                       // FIQ
end_function hyp_call_vectors

// In:     r0 = call, r1 = argument; HYP mode
// Out:    r0 = answer
function hyp_call_handler
        teq     r0, #HYP_RESTART_AT
        moveq   pc, r1
        teq     r0, #HYP_SET_VECTOR_BASE
        mcreq   HVBAR(r1)               // The call's number, 0, is its answer too.
        ldrne   r0, =HYP_UNKNOWN_CALL
        armv7   eret
end_function hyp_call_handler

// In:     r0 = a vector table for HYP mode; SVC mode
// Out:    r0 = 0
// Clobbers r1.
function hyp_call_set_vector_base
        mov     r1, r0
        mov     r0, #HYP_SET_VECTOR_BASE
        armv7   hvc 0
        mov     pc, lr
end_function hyp_call_set_vector_base

// In:     r0 = where to go on, in HYP mode; SVC mode
// Never returns.
function hyp_call_restart_at
        mov     r1, r0
        mov     r0, #HYP_RESTART_AT
        armv7   hvc 0
        b       .
end_function hyp_call_restart_at

// In HYP mode: no traps, no translation, no caches, and the call interface. Else nothing.
// Clobbers r4, r7.
function prepare_hyp_mode
        test_hyp_mode cpsr, r7
        movne   pc, lr

        adr     r7, hyp_call_vectors
        mcr     HVBAR(r7)
        mov     r7, #0
        mcr     HCR(r7)
        mcr     HCPTR(r7)
        mcr     HSTR(r7)
        mcr     HSCTLR(r7)
        mrc     HDCR(r4)
        and     r4, r4, #HDCR_HPMN
        mcr     HDCR(r4)

        mrc     SCTLR(r4)
        orr     r4, r4, #SCTLR_CP15BEN
        bic     r4, r4, #SCTLR_ITD | SCTLR_SED
        bic     r4, r4, #SCTLR_WXN | SCTLR_UWXN
        mcr     SCTLR(r4)

        // SVC mode reads these in place of the real identity.
        mrc     MIDR(r4)
        mcr     VPIDR(r4)
        mrc     MPIDR(r4)
        mcr     VMPIDR(r4)

        mrc     ID_PFR1(r4)
        tst     r4, #ID_PFR1_GIC
        moveq   pc, lr
        mrc     ICC_HSRE(r4)
        orr     r4, r4, #ICC_HSRE_SRE | ICC_HSRE_ENABLE
        mcr     ICC_HSRE(r4)
        armv7   isb
        mrc     ICC_HSRE(r4)            // A higher level may hold SRE at 0.
        tst     r4, #ICC_HSRE_SRE
        mcrne   ICH_HCR(r7)
        mov     pc, lr
end_function prepare_hyp_mode

// Returns in SVC mode with IRQ and FIQ masked; coming from HYP mode, with aborts masked too.
// In:     any privileged mode
// Clobbers r0, r1.
function enter_svc_mode
        mrs     r0, cpsr
        bic     r0, r0, #PSR_MODE_MASK
        orr     r0, r0, #PSR_MODE_SVC | PSR_I | PSR_F
        test_hyp_mode cpsr, r1
        mov     r1, lr                  // lr is banked.
        beq     .Lfrom_hyp
        msr     cpsr_c, r0
        mov     pc, r1

        // Only an exception return leaves HYP mode.
.Lfrom_hyp:
        orr     r0, r0, #PSR_A
        msr     spsr_cxsf, r0
        armv7   msr elr_hyp, r1
        armv7   eret
end_function enter_svc_mode
