// Finding the kernel a place in memory.
#pragma once

#include "uefi/support/pages.h"

/// Reserves the kernel's memory in the empty `reservation`. The kernel is to be unpacked at
/// `image_address`.
status place_kernel_image(uint32_t& image_address, page_block& reservation);

/// Allocates at the first fitting place from `minimum` up, in the order of the memory map.
/// `alignment` is a power of two.
status allocate_pages_above(uint32_t size, uint32_t alignment, uint32_t& address, uint32_t minimum);

/// Copies an image into a new allocation, at `preferred_address` if that is free, and updates
/// `image_address`. The old place stays allocated.
status move_image_to_allocation(uint32_t* image_address, uint32_t image_size,
                                uint32_t allocation_size, uint32_t preferred_address,
                                uint32_t alignment, uint32_t minimum);
