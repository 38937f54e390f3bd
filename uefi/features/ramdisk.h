// The initial RAM disk.
#pragma once

#include "include/efi/protocols.h"
#include "include/handover.h"
#include "uefi/support/firmware.h"

/// Loads the RAM disk that a loader offers on its device path, or else the "initrd=" files, and
/// installs `initrd_table`. Having none is no failure. `image` and `installed` may be null; the
/// limits are those of `load_option_files`.
status load_initial_ramdisk(const efi::loaded_image_protocol* image, uint32_t soft_limit,
                            uint32_t hard_limit, const initrd_record** installed);
