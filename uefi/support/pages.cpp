#include "uefi/support/pages.h"

status allocate_pages_at(uint32_t size, uint32_t address) {
    efi::physical_address wanted = address;
    return boot_services().allocate_pages(efi::allocate_type::address,
                                          efi::memory_type::loader_data, pages_for(size), &wanted);
}

status allocate_pages_below(uint32_t size, uint32_t& address, uint32_t maximum) {
    // No page ends that low, and the limit would wrap around to "anywhere".
    if (maximum < efi::page_size - 1) {
        return status::out_of_resources;
    }
    const uint32_t limit = ((maximum + 1) & ~(efi::page_size - 1)) - 1;

    efi::physical_address chosen = limit;
    const status result = boot_services().allocate_pages(
        efi::allocate_type::max_address, efi::memory_type::loader_data, pages_for(size), &chosen);
    if (!failed(result)) {
        address = static_cast<uint32_t>(chosen);
    }
    return result;
}

void release_pages(uint32_t size, uint32_t address) {
    if (size != 0) {
        ignore(boot_services().free_pages(address, pages_for(size)));
    }
}
