// The end of boot services.
#pragma once

#include "uefi/support/memory_map.h"

/// Works on the final map, and may write to it. It must not call the firmware, and must carry
/// nothing over from one run to the next: it runs again when the map turns out to be stale.
using map_callback = status (*)(memory_map_snapshot& map, void* context);

/// Installs the final map as `boot_memory_map_table` and leaves boot services. Once the firmware
/// has been asked to, the table stays even if it refuses, since its services may be half gone.
status exit_boot_services_with_map(efi::handle image, void* context, map_callback callback);
