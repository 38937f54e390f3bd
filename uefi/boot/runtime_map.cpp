/*
 * Lays out the runtime regions one after another in virtual memory and reports the layout to the
 * firmware. The buffer is reserved while allocation is still possible, filled from the final map,
 * and handed over once boot services have ended. The addresses also go into the map itself, which
 * the kernel reads.
 */
#include "uefi/boot/runtime_map.h"

#include "uefi/support/options.h"
#include "uefi/support/pages.h"

#include <cstring>

namespace {

constexpr uint64_t first_virtual_address = 0x20000000;

bool is_runtime(const efi::memory_descriptor& region) {
    return (region.attribute & efi::memory_runtime) != 0;
}

/// Places a region at or above `next`, and moves that behind it. The region keeps its offset within
/// 64 KiB and a large one its 2 MiB alignment, so that the kernel can map it in large pieces.
uint64_t take_virtual_range(uint64_t& next, const efi::memory_descriptor& region) {
    constexpr uint32_t large_page = 0x10000;
    constexpr uint32_t block = 0x200000;

    // Five pages at 0x40013000 with next at 0x20000000: the offset is 0x3000 and the size 0x8000,
    // so the region gets 0x20003000 and next becomes 0x20008000. The following region is then
    // rounded up to at least 0x20010000.
    const uint64_t offset = region.physical_start % large_page;
    const uint64_t size = region.number_of_pages * efi::page_size + offset;
    const bool in_blocks = region.physical_start % block == 0 && size >= block;
    const uint64_t start = align_up(next, in_blocks ? block : large_page);
    next = start + size;
    return start + offset;
}

} // namespace

status reserve_runtime_map_buffer(runtime_map_buffer& buffer) {
    const status result = probe_memory_map(buffer.probed);
    return failed(result) ? result : buffer.descriptors.allocate(buffer.probed.map_size);
}

status assign_runtime_virtual_addresses(memory_map_snapshot& map, runtime_map_buffer& buffer,
                                        uint32_t& count) {
    // Starting over on each call lets a newer map replace an earlier one.
    count = 0;
    uint64_t next = first_virtual_address;
    for (efi::memory_descriptor& region : descriptor_range(map)) {
        if (!is_runtime(region)) {
            continue;
        }
        if (boot_option_flags.novamap) {
            region.virtual_start = region.physical_start;
            continue;
        }

        const uint32_t used = count * map.descriptor_size;
        // The final map may have more runtime regions than the buffer has room for. Earlier rounds
        // keep used within map_size, so the subtraction cannot wrap, as adding to used might.
        if (map.descriptor_size > buffer.probed.map_size - used) {
            return status::load_error;
        }
        region.virtual_start = take_virtual_range(next, region);
        // Copied after the address is set, and by the firmware's descriptor size, which may exceed
        // that of the struct.
        memcpy(buffer.descriptors.get() + used, &region, map.descriptor_size);
        ++count;
    }
    return status::success;
}

void set_virtual_address_map(memory_map_snapshot& map, const runtime_map_buffer& buffer,
                             uint32_t count) {
    const memory_map_shape& shape = buffer.probed;
    if (!failed(runtime_services().set_virtual_address_map(
            count * shape.descriptor_size, shape.descriptor_size, shape.descriptor_version,
            buffer.descriptors.get()))) {
        return;
    }
    for (efi::memory_descriptor& region : descriptor_range(map)) {
        if (is_runtime(region)) {
            // Replaces the addresses assigned earlier, since the firmware has not moved to them.
            region.virtual_start = UINT64_MAX;
        }
    }
}
