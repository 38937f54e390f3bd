// Bits of the ARM status, control and identification registers, for C++ and assembly alike.
#pragma once

// CPSR and SPSR
#define PSR_MODE_MASK 0x1f
#define PSR_MODE_USR 0x10
#define PSR_MODE_FIQ 0x11
#define PSR_MODE_SVC 0x13
#define PSR_MODE_HYP 0x1a
#define PSR_PRIVILEGED 0x3 // Both bits are clear in user mode, the 26-bit one included.
#define PSR_F (1 << 6)
#define PSR_I (1 << 7)
#define PSR_A (1 << 8)

// SCTLR. HSCTLR has its M, C, CP15BEN and TE in the same places.
#define SCTLR_M (1 << 0)       // MMU or protection unit
#define SCTLR_A (1 << 1)       // alignment check
#define SCTLR_C (1 << 2)       // data or unified cache
#define SCTLR_W (1 << 3)       // write buffer
#define SCTLR_P (1 << 4)       // 32-bit exception handlers
#define SCTLR_D (1 << 5)       // 32-bit data addresses, before ARMv7
#define SCTLR_CP15BEN (1 << 5) // CP15 barrier operations, from ARMv7 on
#define SCTLR_ITD (1 << 7)     // IT instruction disable
#define SCTLR_SED (1 << 8)     // SETEND disable
#define SCTLR_I (1 << 12)      // instruction cache
#define SCTLR_RR (1 << 14)     // round-robin replacement
#define SCTLR_WXN (1 << 19)    // writable is execute-never
#define SCTLR_UWXN (1 << 20)   // the same for what user mode can write
#define SCTLR_U (1 << 22)      // unaligned access model
#define SCTLR_TRE (1 << 28)    // TEX remap
#define SCTLR_TE (1 << 30)     // exceptions in Thumb state

// Identification
#define MIDR_ARCHITECTURE 0x000f0000 // All ones: the CPUID registers describe the processor.
#define ID_PFR0_THUMB 0x000000f0
#define ID_PFR0_THUMB_2 0x00000030
#define ID_PFR1_GIC 0xf0000000
#define ID_MMFR0_VMSA 0x0000000f
#define ID_MMFR1_WHOLE_CACHE 0x000f0000 // Level-1 Harvard cache with whole-cache operations
