// What the UEFI stub calls in boot/.
#pragma once

#include <cstdint>

extern "C" {

/// Unpacks the kernel at `destination` and enters it with `tree`. Boot services must have ended.
[[noreturn]] void uefi_handoff_entry(uint32_t destination, const void* tree, uint32_t tree_size);

/// Halts. The run time's division comes here with a zero divisor.
[[noreturn]] void on_division_by_zero();
}
