// The start code: from a plain boot loader's jump to the kernel's first instruction.

#include "boot/assembly.inc"

#define SEMIHOSTING_CALL        0x123456
#define SEMIHOSTING_ENTER_SVC   0x17
#define RAM_GUESS_MASK          0xf8000000      // 128 MiB
#define DEFERRAL_MARGIN         (0x100000 + TRANSLATION_TABLE_SIZE)
#define MOVE_BLOCK              32

        .section .start.entry, "ax"

// Settles the processor mode, the kernel's destination and when the caches go on.
// In:     r1 = machine type, r2 = device tree or tag list; any mode; MMU and data cache off
// Goes on into placement_check.
function boot_entry
        mrs     r6, cpsr
        bl      prepare_hyp_mode
        mov     r7, r1

        // Only a debugger can lift us out of user mode.
        tst     r6, #PSR_PRIVILEGED
        moveq   r0, #SEMIHOSTING_ENTER_SVC
        svceq   #SEMIHOSTING_CALL
        bl      enter_svc_mode
        msr     spsr_cxsf, r6
        mov     r8, r2                          // Not earlier: FIQ mode has an r8 of its own.

        load_address sp, stack_top
        and     r0, pc, #RAM_GUESS_MASK
        mov     r1, r8
        bl      find_memory_start
        add     r4, r0, #KERNEL_OFFSET

        // The translation table goes right below the kernel. Where it could land on this image,
        // the caches wait until the image is out of the way.
        load_address r1, bss_end + DEFERRAL_MARGIN
        adr     r0, .
        cmp     r0, r4
        cmplo   r4, r1
        orrlo   r4, r4, #CACHES_NOT_ON
        blhs    caches_enable
end_function boot_entry

// Moves the image above the kernel if they would overlap; the copy starts over from here.
// In:     r4, r7, r8, SPSR; SVC mode; caches as r4 says
// Goes on into finish_setup_and_unpack.
function placement_check
        load_address sp, stack_top
        bic     r5, r4, #CACHES_NOT_ON
        add     r1, sp, #SCRATCH_ARENA_SIZE + TRANSLATION_TABLE_SIZE
        cmp     r5, r1
        bhs     finish_setup_and_unpack         // Kernel and table lie above all our memory.

        bl      read_unpacked_size
        add     r5, r5, r0
        adr     r1, finish_setup_and_unpack
        cmp     r5, r1
        bls     finish_setup_and_unpack         // The kernel ends below all that still runs.

        add     r9, r5, #MOVE_GAP
        bic     r9, r9, #MOVE_ALIGNMENT - 1
        adr     r5, placement_check
        bic     r5, r5, #MOVE_BLOCK - 1         // r5 = the first byte to move
        sub     r6, r9, r5                      // r6 = how far

        load_address r0, hyp_call_vectors
        add     r0, r0, r6
        test_hyp_mode spsr, r1
        bleq    hyp_call_set_vector_base

        // From the top down, as the copy may overlap the original from above.
        load_address lr, data_end + MOVE_BLOCK - 1
        bic     lr, lr, #MOVE_BLOCK - 1
        add     r6, lr, r6
move_block:
        ldmdb   lr!, {r0-r3, r9-r12}
        stmdb   r6!, {r0-r3, r9-r12}
        cmp     lr, r5
        bhi     move_block

        mov     r0, r6
        sub     r6, r6, r5
        add     r1, sp, r6
        bl      caches_clean_range
        adr     r0, placement_check
        add     pc, r0, r6
end_function placement_check

// The common tail of both roads: prepares the data, unpacks the kernel and enters it.
// In:     r4, r7, r8, SPSR; sp = stack_top; caches as r4 says
// Never returns.
function finish_setup_and_unpack
        adr     r0, bounds_record
        ldmia   r0, {r1-r3, r9, r10}
        sub     r0, r0, r1                      // r0 = the load offset
        add     r2, r2, r0                      // r2, r3 = the zero-initialised data
        add     r3, r3, r0
        add     r9, r9, r0                      // r9, r10 = the global offset table
        add     r10, r10, r0
.Lcorrect_entry:
        ldr     r1, [r9]
        add     r1, r1, r0
        str     r1, [r9], #4
        cmp     r9, r10
        blo     .Lcorrect_entry

        mov     r0, #0
.Lclear_word:
        str     r0, [r2], #4
        cmp     r2, r3
        blo     .Lclear_word

        tst     r4, #CACHES_NOT_ON
        bicne   r4, r4, #CACHES_NOT_ON
        blne    caches_enable

        mov     r0, r4
        mov     r1, sp
        add     r2, sp, #SCRATCH_ARENA_SIZE
        mov     r3, r7
        bl      unpack_kernel

        bl      read_unpacked_size
        add     r1, r4, r0
        mov     r0, r4
        bl      caches_clean_range

        // A line of ours left dirty could be written back later, over the kernel's own data.
        load_address r0, got_start
        add     r1, sp, #SCRATCH_ARENA_SIZE
        bl      caches_clean_range
        bl      caches_disable

        test_hyp_mode spsr, r0
        bne     jump_to_kernel

        // If we never left HYP mode, the first of these two calls already enters the kernel.
        adr     r0, hyp_handoff_vectors
        bl      hyp_call_set_vector_base
        armv7   hvc 0
        b       .
end_function finish_setup_and_unpack

// Switches off the translation and the data cache that firmware left on in HYP mode.
// In:     r4, r7, r8; HYP mode; the data cache is clean
// Goes on into jump_to_kernel.
function leave_hyp_and_jump_to_kernel
        mrc     HSCTLR(r0)
        bic     r0, r0, #SCTLR_M | SCTLR_C
        mcr     HSCTLR(r0)
        armv7   isb
end_function leave_hyp_and_jump_to_kernel

// In:     r4, r7, r8; MMU and data cache off
// Never returns.
function jump_to_kernel
        mov     r0, #0
        mov     r1, r7
        mov     r2, r8
        mov     pc, r4
end_function jump_to_kernel

// Out:    r0 = unpacked_size_word, which may lie at any alignment
// Clobbers r1, r2.
function read_unpacked_size
        load_address r1, unpacked_size_word
        ldrb    r0, [r1]
        .irp    byte, 1, 2, 3
        ldrb    r2, [r1, #\byte]
        orr     r0, r0, r2, lsl #8 * \byte
        .endr
        mov     pc, lr
end_function read_unpacked_size

// Link-time addresses. The first gives the load offset.
        .type   bounds_record, %object
bounds_record:
        .word   bounds_record
        .word   bss_start, bss_end
        .word   got_start, got_end
        .size   bounds_record, . - bounds_record

        .balign 32
function hyp_handoff_vectors
        b       .                               // not used
        b       .                               // undefined instruction
        b       leave_hyp_and_jump_to_kernel    // HVC in HYP mode
        b       .                               // prefetch abort
        b       .                               // data abort
        b       jump_to_kernel                  // HVC in another mode
        b       .                               // IRQ
        b       .                               // FIQ
end_function hyp_handoff_vectors
