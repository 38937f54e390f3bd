#include "uefi/support/exit.h"

#include "uefi/features/pci.h"
#include "uefi/support/options.h"
#include "uefi/support/tables.h"

status exit_boot_services_with_map(efi::handle image, void* context, map_callback callback) {
    if (boot_option_flags.disable_early_pci_dma) {
        stop_pci_bridge_dma();
    }

    memory_map_snapshot* map = nullptr;
    if (const status result = fetch_memory_map(map, true); failed(result)) {
        return result;
    }
    if (const status result = callback(*map, context); failed(result)) {
        withdraw_table(boot_memory_map_table, map);
        return result;
    }
    if (const status result = boot_services().exit_boot_services(image, map->map_key);
        result != status::invalid_parameter) {
        return result;
    }

    // The key was stale. The attempt has stopped the firmware's timers, so the next key will hold.
    if (const status result = fill_memory_map(*map); failed(result)) {
        return result;
    }
    if (const status result = callback(*map, context); failed(result)) {
        return result;
    }
    return boot_services().exit_boot_services(image, map->map_key);
}
