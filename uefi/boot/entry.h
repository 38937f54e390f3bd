// Where UEFI firmware enters the image.
#pragma once

#include "uefi/support/firmware.h"

/// Returns only if the boot fails.
extern "C" status uefi_image_entry(efi::handle handle, efi::system_table* system_table);
