// The files that options such as "dtb=" name in the raw load options.
#pragma once

#include "include/efi/protocols.h"
#include "uefi/support/firmware.h"

/// Loads the file behind every occurrence of `option` (`option_size` bytes), back to back, into
/// pages that the caller then owns. They lie below `soft_limit` if there is room, and in any case
/// below `hard_limit`. With nothing to load the result is `not_ready`, with address and size 0. Any
/// other failure leaves both alone and holds nothing.
status load_option_files(const efi::loaded_image_protocol& image, const char16_t* option,
                         int32_t option_size, uint32_t soft_limit, uint32_t hard_limit,
                         uint32_t* address, uint32_t* size);
