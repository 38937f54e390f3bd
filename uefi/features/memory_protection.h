// Keeping an image's code from being written and its data from being run.
#pragma once

#include <cstdint>

/// The first `code_size` of the `size` bytes at `base` are code. Failures are only warned of, and a
/// firmware without the means is no failure.
void protect_image_memory(uint32_t base, uint32_t size, uint32_t code_size);
