// Unpacks the payload. This code runs only once the global offset table has been corrected.
#pragma once

#include <cstdint>

/// Returns 0, or halts.
extern "C" int unpack_kernel(uint8_t* destination, uintptr_t arena_start, uintptr_t arena_end,
                             uint32_t machine_type);

/// `input` is an XZ stream and a size word behind it, which bounds the output. Returns 0, or -1
/// after telling `on_error` why.
int unpack_xz_buffer(const uint8_t* input, uint32_t input_size, uint8_t* output,
                     void (*on_error)(const char* message));
