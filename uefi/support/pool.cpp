#include "uefi/support/pool.h"

status allocate_pool(void*& block, uint32_t size, efi::memory_type type) {
    const status result = boot_services().allocate_pool(type, size, &block);
    if (failed(result)) {
        block = nullptr;
    }
    return result;
}

void free_pool(void* block) {
    if (block != nullptr) {
        ignore(boot_services().free_pool(block));
    }
}
