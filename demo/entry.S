// The demonstration kernel's entry. It runs at any address, on any core that the image supports.

#include "boot/assembly.inc"

#define DEMO_STACK_SIZE 0x8000

        .section .entry, "ax"

function kernel_start
        b       .Lrecord_entry_state
.Lsize:
        .word   kernel_size             // The tests cut or pad the kernel, and put its size here.

        // Builds an entry_state on a stack behind the kernel.
.Lrecord_entry_state:
        mrs     r3, cpsr
        test_hyp_mode cpsr, r4
        mrceq   HSCTLR(r4)
        mrcne   SCTLR(r4)
        adr     r5, kernel_start
        ldr     r6, .Lsize
        add     r7, r5, r6
        add     r7, r7, #DEMO_STACK_SIZE
        bic     sp, r7, #7
        push    {r0-r7}
        mov     r0, sp
        b       kernel_main
end_function kernel_start
