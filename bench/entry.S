#include "bench/board.h"

        .section .entry, "ax"
        .global program_start

// Calls program_main(the ticks since reset, r1, this address, the size word below).
program_start:
        mrrc    p15, 1, r0, r2, c14     // CNTVCT
        b       .Lcall
.Lsize:
        .word   0                       // The benchmark fills this in.
.Lcall:
        adr     r2, program_start
        ldr     r3, .Lsize
        mov     sp, #PROGRAM_STACK_TOP
        b       program_main
