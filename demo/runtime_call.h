#pragma once

#include "demo/kernel.h"
#include "include/efi/system.h"

/// The final memory map, as /chosen describes it.
struct firmware_map {
    const uint8_t* descriptors;
    uint32_t size;
    uint32_t stride;

    void for_each(auto action) const {
        for (uint32_t offset = 0; offset < size; offset += stride) {
            action(*reinterpret_cast<const efi::memory_descriptor*>(descriptors + offset));
        }
    }
};

struct variable_reading {
    efi::status status;
    uint8_t value;
};

/// Reads "SecureBoot" through the firmware, with nothing mapped but this kernel and the runtime
/// regions at their virtual addresses. SVC mode only.
variable_reading read_secure_boot_variable(const entry_state& state, const firmware_map& map,
                                           const efi::runtime_services* runtime);
