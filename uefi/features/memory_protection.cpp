#include "uefi/features/memory_protection.h"

#include "include/efi/protocols.h"
#include "uefi/support/console.h"

void protect_image_memory(uint32_t base, uint32_t size, uint32_t code_size) {
    auto* const memory = locate_protocol<efi::memory_attribute_protocol>();
    if (memory == nullptr) {
        return;
    }

    uint64_t attributes;
    if (const status result = memory->get(memory, base, size, &attributes); failed(result)) {
        log_message(LOG_WARNING "Failed to retrieve memory attributes for image region: 0x%lx\n",
                    result);
        return;
    }
    if (failed(memory->set(memory, base, code_size, efi::memory_read_only))) {
        log_message(LOG_WARNING "Failed to remap code region read-only\n");
        return;
    }

    if ((attributes & efi::memory_execute_protect) != 0) {
        if (failed(memory->clear(memory, base, code_size, efi::memory_execute_protect))) {
            log_message(LOG_WARNING "Failed to remap code region executable\n");
        }
    } else if (failed(memory->set(memory, base + code_size, size - code_size,
                                  efi::memory_execute_protect))) {
        log_message(LOG_WARNING "Failed to remap data region non-executable\n");
    }
}
