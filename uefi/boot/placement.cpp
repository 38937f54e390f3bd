/*
 * Finds memory for the kernel by walking the firmware's memory map and claiming pages at fixed
 * addresses. place_kernel_image asks allocate_pages_above for more than it needs, picks an aligned
 * base inside that block and gives back both ends. move_image_to_allocation uses the same search
 * only when its preferred address is taken.
 */
#include "uefi/boot/placement.h"

#include "include/layout.h"
#include "uefi/support/console.h"
#include "uefi/support/memory_map.h"
#include "uefi/support/pool.h"

#include <algorithm>
#include <cstring>

namespace {

// Hot-pluggable memory may be removed while the system runs, so the kernel must not be placed
// there.
bool is_free_for_good(const efi::memory_descriptor& range) {
    return range.type == efi::memory_type::conventional &&
           (range.attribute & efi::memory_hot_pluggable) == 0;
}

/// The kernel needs nothing below its reservation, so its base may lie a little below free memory.
uint32_t choose_kernel_base(uint32_t start) {
    const uint32_t slack = start % RAM_ALIGNMENT;
    // If start lies exactly RESERVATION_OFFSET above an aligned address, that address is the base
    // and nothing is cut off in front. One page further up, the reservation would begin before
    // start, so the base moves to the next aligned address.
    if (slack <= RESERVATION_OFFSET) {
        return start - slack;
    }
    const uint32_t kernel_base = start - slack + RAM_ALIGNMENT;
    log_message(LOG_INFO "Free memory starts at 0x%lx, setting kernel_base to 0x%lx\n", start,
                kernel_base);
    return kernel_base;
}

} // namespace

status place_kernel_image(uint32_t& image_address, page_block& reservation) {
    // The extra RAM_ALIGNMENT pays for moving the base up. As long as RESERVATION_OFFSET is no
    // larger than RAM_ALIGNMENT, the part in front never exceeds it, and the size of the tail
    // below cannot wrap.
    constexpr uint32_t size = RESERVATION_SIZE + RAM_ALIGNMENT;
    uint32_t start;
    if (const status result = allocate_pages_above(size, efi::page_size, start, 0);
        failed(result)) {
        log_message(LOG_ERROR "Unable to allocate memory for uncompressed kernel.\n");
        return result;
    }

    const uint32_t kernel_base = choose_kernel_base(start);
    const uint32_t reserve_addr = kernel_base + RESERVATION_OFFSET;
    const uint32_t head_size = reserve_addr - start;
    // The two released parts add up to RAM_ALIGNMENT, and either may be empty. What stays is
    // exactly the reservation, which then passes to the caller's page_block.
    release_pages(head_size, start);
    release_pages(size - RESERVATION_SIZE - head_size, reserve_addr + RESERVATION_SIZE);
    reservation.address = reserve_addr;
    reservation.size = RESERVATION_SIZE;

    image_address = kernel_base + KERNEL_OFFSET;
    log_message(LOG_DEBUG "image addr == 0x%lx, reserve_addr == 0x%lx\n", image_address,
                reserve_addr);
    return status::success;
}

status allocate_pages_above(uint32_t size, uint32_t alignment, uint32_t& address,
                            uint32_t minimum) {
    memory_map_snapshot* snapshot = nullptr;
    if (const status result = fetch_memory_map(snapshot, false); failed(result)) {
        return result;
    }
    // Takes ownership of the snapshot, so that every return below frees it.
    const pool_block map(snapshot);
    const uint64_t pages = pages_for(size);

    for (const efi::memory_descriptor& range : descriptor_range(*map)) {
        if (!is_free_for_good(range) || range.number_of_pages < pages) {
            continue;
        }
        const uint64_t range_start = range.physical_start;
        const uint64_t range_end = range_start + range.number_of_pages * efi::page_size;
        // With 2 MiB alignment, a range from 0x12345000 is tried at 0x12400000. Only this first
        // position in each range is tried.
        const uint64_t start =
            align_up(std::max<uint64_t>(range_start, minimum), std::max(alignment, efi::page_size));
        const uint64_t end = start + pages * efi::page_size;
        // Aligning or the minimum can push the block past the range's end, so the page count
        // checked above is not enough. The sums are 64 bits wide and cannot wrap at 4 GiB, and the
        // limit makes the casts lossless. If the firmware refuses the pages, the search goes on
        // with the next range.
        if (end <= range_end && end <= address_space_size &&
            !failed(allocate_pages_at(size, static_cast<uint32_t>(start)))) {
            address = static_cast<uint32_t>(start);
            return status::success;
        }
    }
    return status::not_found;
}

status move_image_to_allocation(uint32_t* image_address, uint32_t image_size,
                                uint32_t allocation_size, uint32_t preferred_address,
                                uint32_t alignment, uint32_t minimum) {
    // An image larger than its allocation would be copied past the end.
    if (image_address == nullptr || image_size == 0 || image_size > allocation_size) {
        return status::invalid_parameter;
    }
    uint32_t address = preferred_address;
    if (failed(allocate_pages_at(allocation_size, address))) {
        if (const status result =
                allocate_pages_above(allocation_size, alignment, address, minimum);
            failed(result)) {
            log_message(LOG_ERROR "Failed to allocate usable memory for kernel.\n");
            return result;
        }
    }
    // The caller's address changes only after the copy, so a failure leaves it pointing at the old
    // image.
    memcpy(pointer_to(address), pointer_to(*image_address), image_size);
    *image_address = address;
    return status::success;
}
