// The virtual addresses at which the kernel will call the runtime services.
#pragma once

#include "uefi/support/memory_map.h"
#include "uefi/support/pool.h"

/// Room for copies of the runtime descriptors: as much as the whole map needed when it was probed.
struct runtime_map_buffer {
    memory_map_shape probed = {};
    pool_block<uint8_t> descriptors;
};

status reserve_runtime_map_buffer(runtime_map_buffer& buffer);

/// Gives each runtime region of `map` its virtual address and copies its descriptor to `buffer`.
/// Under "novamap" that address is the physical one, and nothing is copied. Calls no firmware.
status assign_runtime_virtual_addresses(memory_map_snapshot& map, runtime_map_buffer& buffer,
                                        uint32_t& count);

/// Tells the firmware the addresses. If it refuses them, they become all ones in `map`.
void set_virtual_address_map(memory_map_snapshot& map, const runtime_map_buffer& buffer,
                             uint32_t count);
