// The steps between finding the kernel a place and leaving the firmware.
#pragma once

#include "include/efi/protocols.h"
#include "uefi/support/firmware.h"

/// Returns only if the boot fails. Of the tables installed by then, only the frame buffer's goes.
status run_boot_sequence(efi::handle handle, const efi::loaded_image_protocol& image,
                         uint32_t image_address, const char* command_line);
