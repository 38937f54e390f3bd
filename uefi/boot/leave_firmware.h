// The last step of the UEFI road.
#pragma once

#include "include/efi/protocols.h"
#include "uefi/support/firmware.h"

/// Builds the device tree, leaves boot services and goes on to unpack the kernel at
/// `image_address`. Returns only if that fails, and then before boot services have ended.
status build_tree_and_leave_firmware(efi::handle handle, const efi::loaded_image_protocol& image,
                                     uint32_t image_address, const char* command_line);
