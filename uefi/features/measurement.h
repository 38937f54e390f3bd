// Measuring what the stub hands to the kernel.
#pragma once

#include "uefi/support/firmware.h"

/// The rows of `measured_event_table`.
enum class measured_event : int32_t {
    initrd = 0,
    load_options = 1,
};

/// Extends PCR 9, or the register that stands for it under confidential computing, and logs a
/// tagged event. With neither at hand the result is `unsupported`; any other failure prints a
/// warning.
status measure_tagged_data(const void* data, uint32_t size, measured_event row);
