#pragma once

#include <cstdint>

/// What the kernel was handed, as entry.S found it.
struct entry_state {
    uint32_t r0;
    uint32_t r1;
    uint32_t r2;
    uint32_t cpsr;
    uint32_t control; ///< HSCTLR in HYP mode, else SCTLR.
    const void* start;
    uint32_t size;
    uintptr_t stack_top; ///< The rest of the kernel's BSS, above this, is free.
};

extern "C" [[noreturn]] void kernel_main(const entry_state& state);

/// Prints the device tree's /chosen and all that it leads to.
void report_uefi_handover(const entry_state& state);
