#pragma once

#include <cstdint>

/// Returns the start of usable RAM as the boot loader's device tree gives it, rounded up to 2 MiB;
/// or `guess`, if that lies in RAM or `tree` says nothing usable. `tree` may be anything.
///
/// This runs first of all, with the MMU off, and so uses no global data.
extern "C" uint32_t find_memory_start(uint32_t guess, const void* tree);
